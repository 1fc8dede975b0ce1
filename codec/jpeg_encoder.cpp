#include "codec/jpeg_encoder.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>

#include "codec/growable_output.h"
#include "codec/jpeg_library.h"
#include "graphics/raster_bitmap.h"

static_assert(kJpegMaxSide == JPEG_MAX_DIMENSION, "libjpeg's side limit");

namespace {

constexpr int kDefaultQuality = 75;
constexpr uint64_t kFirstOutputLimit = uint64_t{64} << 20;
constexpr JDIMENSION kRowsPerCall = 16;

// Destination that grows its block whenever libjpeg fills it.
struct GrowingDestination {
  jpeg_destination_mgr manager;
  GrowableOutput* output;
  uint64_t first_size;
  size_t offered;  // room handed to libjpeg last time
};

void Offer(j_compress_ptr info, uint64_t wanted) {
  auto* destination = reinterpret_cast<GrowingDestination*>(info->dest);
  if (!destination->output->Reserve(wanted)) ERREXIT(info, JERR_OUT_OF_MEMORY);
  destination->offered = size_t(destination->output->room());
  destination->manager.next_output_byte = destination->output->End();
  destination->manager.free_in_buffer = destination->offered;
}

void StartOutput(j_compress_ptr info) {
  Offer(info, reinterpret_cast<GrowingDestination*>(info->dest)->first_size);
}

boolean GrowOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<GrowingDestination*>(info->dest);
  destination->output->Commit(destination->offered);
  // The output doubles, so that its copies stay linear in its size.
  Offer(info, std::max<uint64_t>(destination->output->size(), 4096));
  return TRUE;
}

void EndOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<GrowingDestination*>(info->dest);
  destination->output->Commit(destination->offered - destination->manager.free_in_buffer);
}

// Each byte of 1-bit pixels as its eight pixels of B, G, R: bit 1 takes
// palette entry 1 (white by default), bit 0 entry 0.
struct BilevelExpansion {
  uint8_t pixels[256][8 * 3];
};

void BuildBilevelExpansion(const RasterBitmap& bitmap, BilevelExpansion* table) {
  uint8_t colours[2][3];
  for (int index = 0; index < 2; ++index) {
    const ArgbChannels entry = ArgbDecode(bitmap.GetPaletteArgb(index));
    colours[index][0] = entry.blue;
    colours[index][1] = entry.green;
    colours[index][2] = entry.red;
  }
  for (int byte = 0; byte < 256; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      std::memcpy(&table->pixels[byte][bit * 3], colours[(byte >> (7 - bit)) & 1], 3);
    }
  }
}

// The `width` pixels of a 1-bit row as B, G, R; the bits past the width are
// never read.
void ExpandBilevelRow(const BilevelExpansion& table, const uint8_t* row, JDIMENSION width,
                      JSAMPLE* out) {
  const JDIMENSION whole_bytes = width / 8;
  for (JDIMENSION i = 0; i < whole_bytes; ++i, out += 8 * 3) {
    std::memcpy(out, table.pixels[row[i]], 8 * 3);
  }
  if (width % 8) std::memcpy(out, table.pixels[row[whole_bytes]], (width % 8) * 3);
}

// Everything that may jump back, with nothing that needs destruction.
bool Compress(jpeg_compress_struct* info, JpegErrorManager* errors, GrowingDestination* destination,
              const RasterBitmap* bitmap, int quality, const BilevelExpansion* bilevel) {
  if (setjmp(errors->jump)) {
    jpeg_destroy_compress(info);
    return false;
  }
  jpeg_create_compress(info);
  info->dest = &destination->manager;
  info->image_width = JDIMENSION(bitmap->GetWidth());
  info->image_height = JDIMENSION(bitmap->GetHeight());
  const int bits = bitmap->GetBitsPerPixel();
  // libjpeg reads the bitmap's blue-first pixels as they are; 1-bit rows are
  // expanded to B, G, R first.
  info->input_components = bits == 8 ? 1 : bits == 32 ? 4 : 3;
  info->in_color_space = bits == 8 ? JCS_GRAYSCALE : bits == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(info);
  if (quality != kDefaultQuality) jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  // Room for one call's expanded rows, freed with the compression object.
  JSAMPARRAY expanded =
      bilevel ? (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                           info->image_width * 3, kRowsPerCall)
              : nullptr;
  JSAMPROW rows[kRowsPerCall];
  while (info->next_scanline < info->image_height) {
    const JDIMENSION count = std::min(kRowsPerCall, info->image_height - info->next_scanline);
    for (JDIMENSION i = 0; i < count; i++) {
      rows[i] = bitmap->RowPointer(int(info->next_scanline + i));
      if (bilevel) {
        ExpandBilevelRow(*bilevel, rows[i], info->image_width, expanded[i]);
        rows[i] = expanded[i];
      }
    }
    jpeg_write_scanlines(info, rows, count);
  }
  jpeg_finish_compress(info);
  jpeg_destroy_compress(info);
  return true;
}

}  // namespace

int EncodeJpeg(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size, int quality) {
  *out = nullptr;
  *out_size = 0;
  const int bits = bitmap ? bitmap->GetBitsPerPixel() : 0;
  if ((bits != 1 && bits != 8 && bits != 24 && bits != 32) || (bits != 1 && bitmap->GetPalette()) ||
      !bitmap->BufferPointer()) {
    return 0;
  }
  GrowableOutput output;
  GrowingDestination destination = {};
  destination.output = &output;
  // A first guess of a tenth of the bytes libjpeg reads; the block grows
  // beyond it.
  const uint64_t bytes_per_pixel = bits == 1 ? 3 : uint64_t(bits / 8);
  const uint64_t pixel_bytes =
      uint64_t(bitmap->GetWidth()) * uint64_t(bitmap->GetHeight()) * bytes_per_pixel;
  destination.first_size = std::min(pixel_bytes / 10 + 1024, kFirstOutputLimit);
  destination.manager.init_destination = StartOutput;
  destination.manager.empty_output_buffer = GrowOutput;
  destination.manager.term_destination = EndOutput;
  BilevelExpansion bilevel;
  if (bits == 1) BuildBilevelExpansion(*bitmap, &bilevel);
  jpeg_compress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrorManager errors;
  info.err = InitJpegErrors(&errors);
  if (!Compress(&info, &errors, &destination, bitmap, quality, bits == 1 ? &bilevel : nullptr)) {
    return 0;
  }
  *out = output.Detach(out_size);
  return 1;
}
