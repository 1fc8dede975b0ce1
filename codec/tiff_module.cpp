#include "codec/tiff_module.h"

#include <tiffio.h>

#include <algorithm>
#include <utility>

#include "codec/icc_module.h"
#include "codec/tiff_bilevel_frame.h"
#include "codec/tiff_context.h"
#include "codec/tiff_frame_writer.h"
#include "codec/tiff_separated_frame.h"
#include "graphics/raster_bitmap.h"

namespace {

constexpr int kCmykInks = 4;
constexpr int kPerceptual = 0;
constexpr uint16_t kMaxFrameCount = UINT16_MAX;

void DropIccTransform(TiffContext* context) {
  IccModule icc;
  icc.DestroyTransform(context->icc_transform);
  context->icc_transform = nullptr;
}

void CloseContext(TiffContext* context) {
  DropIccTransform(context);
  if (context->tiff) TIFFClose(context->tiff);
  delete context;
}

// Frames read in order step to the next directory; only others walk the
// chain from the first directory, so reading every frame stays linear.
bool SelectDirectory(TIFF* tiff, int frame) {
  if (frame < 0) return false;
  if (int64_t(TIFFCurrentDirectory(tiff)) + 1 == frame) return TIFFReadDirectory(tiff);
  return TIFFSetDirectory(tiff, tdir_t(frame));
}

// Tiles may overhang the frame, but a tile far larger than the whole frame
// (and than any ordinary tile) only comes from a damaged file, and would make
// a small file ask for a huge buffer.
bool TileOutgrowsFrame(TIFF* tiff, uint32_t height) {
  constexpr uint64_t kLargeTileBytes = uint64_t{4} << 20;
  if (!TIFFIsTiled(tiff)) return false;
  const uint64_t frame_bytes = uint64_t(TIFFScanlineSize64(tiff)) * height;
  return uint64_t(TIFFTileSize64(tiff)) > std::max(frame_bytes, kLargeTileBytes);
}

bool DecodeThroughRgbaReader(TIFF* tiff, RasterBitmap* bitmap) {
  const int width = bitmap->GetWidth();
  const int height = bitmap->GetHeight();
  if (!TIFFReadRGBAImageOriented(tiff, uint32_t(width), uint32_t(height),
                                 reinterpret_cast<uint32_t*>(bitmap->BufferPointer()),
                                 ORIENTATION_TOPLEFT, 1)) {
    return false;
  }
  // The reader leaves R, G, B, A in memory; bitmaps hold B, G, R, A.
  uint8_t* pixel = bitmap->BufferPointer();
  const size_t pixels = size_t(width) * size_t(height);
  for (size_t i = 0; i < pixels; ++i, pixel += 4) std::swap(pixel[0], pixel[2]);
  return true;
}

}  // namespace

TiffContext* TiffModule::CreateDecoder(FileRead* file) {
  if (!file) return nullptr;
  auto* context = new TiffContext();
  if (!context) return nullptr;
  context->file = file;
  if (!OpenTiffHandle(context, "r")) {
    CloseContext(context);
    return nullptr;
  }
  return context;
}

void TiffModule::GetFrameCount(TiffContext* context, uint16_t* count) {
  // The library counts the directories it can read and reports an error at
  // one it cannot (a file cut short): the frames from there on are lost, so
  // no count is given. A chain that loops back is only warned about: every
  // frame of it has been counted.
  const uint32_t errors_before = context->errors;
  const tdir_t directories = TIFFNumberOfDirectories(context->tiff);
  const bool chain_broken = context->errors != errors_before;
  *count = chain_broken ? 0 : uint16_t(std::min<tdir_t>(directories, kMaxFrameCount));
  context->frame_count = *count;
}

int TiffModule::LoadFrameInfo(TiffContext* context, int frame, int* width, int* height,
                              int* n_comps) {
  if (!SelectDirectory(context->tiff, frame)) return 0;
  *width = *height = *n_comps = 0;
  DropIccTransform(context);
  TIFF* tiff = context->tiff;
  uint32_t frame_width = 0, frame_height = 0, rows_per_strip = 0, profile_size = 0;
  uint16_t samples = 1;
  void* profile = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &frame_width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &frame_height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // Four inks, and any extra samples (such as alpha) beside them.
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profile_size, &profile) && samples >= kCmykInks) {
    IccModule icc;
    context->icc_transform = icc.CreateTransformSrgb(static_cast<const uint8_t*>(profile),
                                                     profile_size, kCmykInks, kPerceptual);
  }
  if (!TIFFIsTiled(tiff) && TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip) &&
      rows_per_strip > frame_height) {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, frame_height);
  }
  *width = int(std::min<uint32_t>(frame_width, INT32_MAX));
  *height = int(std::min<uint32_t>(frame_height, INT32_MAX));
  *n_comps = samples;
  return 1;
}

int TiffModule::IsBilevelFrame(TiffContext* context) {
  return context && IsBilevelTiffFrame(context->tiff);
}

int TiffModule::Decode(TiffContext* context, RasterBitmap* bitmap) {
  uint32_t width = 0, height = 0;
  TIFFGetField(context->tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(context->tiff, TIFFTAG_IMAGELENGTH, &height);
  if (!bitmap || !bitmap->BufferPointer() || width == 0 || uint32_t(bitmap->GetWidth()) != width ||
      uint32_t(bitmap->GetHeight()) != height) {
    return 0;
  }
  if (bitmap->GetFormat() == kFormatBilevel) {
    // Tested here rather than through the overridable IsBilevelFrame: rows are
    // read as bilevel only from a frame that is.
    if (bitmap->GetPalette() || bitmap->GetPitch() != DefaultPitch(1, int(width)) ||
        !IsBilevelTiffFrame(context->tiff)) {
      return 0;
    }
    return DecodeBilevelTiffFrame(context->tiff, bitmap);
  }
  if (bitmap->GetBitsPerPixel() != 32 || int64_t(bitmap->GetPitch()) != int64_t(width) * 4 ||
      TileOutgrowsFrame(context->tiff, height)) {
    return 0;
  }
  if (IsSeparatedFrame(context)) return DecodeSeparatedFrame(context, bitmap);
  return DecodeThroughRgbaReader(context->tiff, bitmap);
}

void TiffModule::DestroyDecoder(TiffContext* context) {
  if (context) CloseContext(context);
}

int TiffModule::Encode(TiffWriteStream* stream, RasterBitmap* const* bitmaps, int count) {
  if (!stream || !bitmaps || count <= 0) return 0;
  auto* context = new TiffContext();
  if (!context) return 0;
  context->write_stream = stream;
  context->reading = false;
  context->frame_count = count;
  bool written = OpenTiffHandle(context, "w");
  for (int i = 0; i < count && written; ++i) {
    written = bitmaps[i] && WriteTiffFrame(context, *bitmaps[i]);
  }
  CloseContext(context);
  return written;
}
