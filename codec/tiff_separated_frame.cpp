#include "codec/tiff_separated_frame.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "base/codec_limits.h"
#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "codec/tiff_context.h"
#include "graphics/raster_bitmap.h"

namespace {

constexpr int kInks = 4;

// How the frame's samples lie in its strips or tiles.
struct SeparatedLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  int sample_bytes = 0;  // 1 or 2
  int samples = 0;       // per pixel, extra samples included
  bool planar = false;   // one plane per sample
  bool tiled = false;
  uint32_t block_width = 0;   // of a tile, or the width for strips
  uint32_t block_height = 0;  // of a tile, or rows per strip
  uint64_t chunk_bytes = 0;   // of one strip or tile (of one plane)
  bool flip_x = false;        // stored right to left
  bool flip_y = false;        // stored bottom to top
};

bool ReadLayout(TIFF* tiff, SeparatedLayout* layout) {
  uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, ink_set = INKSET_CMYK;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout->width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout->height) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples)) {
    return false;
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tiff, TIFFTAG_INKSET, &ink_set);
  TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
  if ((bits != 8 && bits != 16) || samples < kInks || ink_set != INKSET_CMYK ||
      layout->width == 0 || layout->height == 0) {
    return false;
  }
  layout->sample_bytes = bits / 8;
  layout->samples = samples;
  layout->planar = planar == PLANARCONFIG_SEPARATE;
  layout->tiled = TIFFIsTiled(tiff);
  if (layout->tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout->block_width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout->block_height);
    layout->chunk_bytes = uint64_t(TIFFTileSize64(tiff));
  } else {
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    layout->block_width = layout->width;
    layout->block_height = std::min(rows, layout->height);
    layout->chunk_bytes = uint64_t(TIFFStripSize64(tiff));
  }
  // The RGBA reader of the TIFF library takes the transposed orientations
  // (5 to 8) as their unrotated counterparts; separated frames match it.
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) {
    orientation = ORIENTATION_TOPLEFT;
  }
  const int unrotated = (orientation - 1) % 4 + 1;
  layout->flip_x = unrotated == ORIENTATION_TOPRIGHT || unrotated == ORIENTATION_BOTRIGHT;
  layout->flip_y = unrotated == ORIENTATION_BOTRIGHT || unrotated == ORIENTATION_BOTLEFT;
  return layout->block_width > 0 && layout->block_height > 0 && layout->chunk_bytes > 0;
}

// The bytes a block must deliver: its rows at the block's full width, but
// the last row only up to the pixels that lie in the image.
uint64_t BytesNeeded(const SeparatedLayout& layout, uint32_t rows, uint32_t columns) {
  const uint64_t pixel_bytes = uint64_t(layout.sample_bytes) * (layout.planar ? 1 : layout.samples);
  return (uint64_t(rows) - 1) * layout.block_width * pixel_bytes + columns * pixel_bytes;
}

// The high byte of a 16-bit sample, or the 8-bit sample.
uint8_t InkAt(const uint8_t* chunk, uint64_t sample_index, int sample_bytes) {
  if (sample_bytes == 1) return chunk[sample_index];
  uint16_t value;
  std::memcpy(&value, chunk + sample_index * 2, 2);
  return uint8_t(value >> 8);
}

// `pixels` pixels of C, M, Y, K bytes to B, G, R bytes: through the frame's
// ICC transform when it has one, else through the CMYK grid.
void TiffCmykToRgb(TiffContext* context, const uint8_t* cmyk, int pixels, uint8_t* bgr) {
  if (context->icc_transform) {
    IccModule icc;
    icc.TranslateScanline(context->icc_transform, bgr, cmyk, pixels);
    return;
  }
  CmykRowToBgr(cmyk, pixels, bgr);
}

class SeparatedDecoder {
 public:
  SeparatedDecoder(TiffContext* context, RasterBitmap* bitmap, const SeparatedLayout& layout)
      : context_(context), bitmap_(bitmap), layout_(layout) {}
  ~SeparatedDecoder() {
    MemFree(chunks_);
    MemFree(cmyk_row_);
    MemFree(bgr_row_);
  }
  SeparatedDecoder(const SeparatedDecoder&) = delete;
  SeparatedDecoder& operator=(const SeparatedDecoder&) = delete;

  bool Run() {
    const int planes = layout_.planar ? kInks : 1;
    uint64_t chunks_bytes = 0;
    if (!MultiplyWithinLimit(layout_.chunk_bytes, planes, &chunks_bytes)) return false;
    chunks_ = static_cast<uint8_t*>(MemAllocEx(chunks_bytes, kMemMayFail));
    cmyk_row_ = static_cast<uint8_t*>(MemAllocEx(size_t(layout_.block_width) * kInks, kMemMayFail));
    bgr_row_ = static_cast<uint8_t*>(MemAllocEx(size_t(layout_.block_width) * 3, kMemMayFail));
    if (!chunks_ || !cmyk_row_ || !bgr_row_) return false;
    // 64-bit steps: a block may reach past 2^32 − 1.
    for (uint64_t top = 0; top < layout_.height; top += layout_.block_height) {
      for (uint64_t left = 0; left < layout_.width; left += layout_.block_width) {
        if (!DecodeBlock(uint32_t(left), uint32_t(top))) return false;
      }
    }
    return true;
  }

 private:
  bool ReadChunks(uint32_t left, uint32_t top, uint32_t rows, uint32_t columns) {
    TIFF* tiff = context_->tiff;
    const uint64_t needed = BytesNeeded(layout_, rows, columns);
    const int planes = layout_.planar ? kInks : 1;
    for (int plane = 0; plane < planes; ++plane) {
      uint8_t* chunk = chunks_ + plane * layout_.chunk_bytes;
      const tmsize_t size = tmsize_t(layout_.chunk_bytes);
      const tmsize_t got =
          layout_.tiled
              ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, uint16_t(plane)),
                                    chunk, size)
              : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, uint16_t(plane)), chunk,
                                     size);
      if (got < 0 || uint64_t(got) < needed) return false;
    }
    return true;
  }

  bool DecodeBlock(uint32_t left, uint32_t top) {
    const uint32_t rows = std::min(layout_.block_height, layout_.height - top);
    const uint32_t columns = std::min(layout_.block_width, layout_.width - left);
    if (!ReadChunks(left, top, rows, columns)) return false;
    for (uint32_t row = 0; row < rows; ++row) {
      TiffCmykToRgb(context_, RowInks(row, columns), int(columns), bgr_row_);
      StoreRow(left, top + row, columns);
    }
    return true;
  }

  // The row's C, M, Y, K bytes: straight from the chunk when it holds just
  // those, else gathered into the row buffer.
  const uint8_t* RowInks(uint32_t row, uint32_t columns) {
    const uint64_t row_start = uint64_t(row) * layout_.block_width;
    if (!layout_.planar && layout_.sample_bytes == 1 && layout_.samples == kInks) {
      return chunks_ + row_start * kInks;
    }
    for (uint32_t x = 0; x < columns; ++x) {
      uint8_t* inks = cmyk_row_ + size_t(x) * kInks;
      for (int ink = 0; ink < kInks; ++ink) {
        const uint64_t pixel = row_start + x;
        inks[ink] = layout_.planar
                        ? InkAt(chunks_ + ink * layout_.chunk_bytes, pixel, layout_.sample_bytes)
                        : InkAt(chunks_, pixel * layout_.samples + ink, layout_.sample_bytes);
      }
    }
    return cmyk_row_;
  }

  void StoreRow(uint32_t left, uint32_t y, uint32_t columns) {
    const uint32_t out_y = layout_.flip_y ? layout_.height - 1 - y : y;
    uint8_t* out_row = bitmap_->RowPointer(int(out_y));
    for (uint32_t x = 0; x < columns; ++x) {
      const uint32_t image_x = left + x;
      const uint32_t out_x = layout_.flip_x ? layout_.width - 1 - image_x : image_x;
      uint8_t* out = out_row + size_t(out_x) * 4;
      std::memcpy(out, bgr_row_ + size_t(x) * 3, 3);
      out[3] = 255;
    }
  }

  TiffContext* context_;
  RasterBitmap* bitmap_;
  const SeparatedLayout& layout_;
  uint8_t* chunks_ = nullptr;
  uint8_t* cmyk_row_ = nullptr;
  uint8_t* bgr_row_ = nullptr;
};

}  // namespace

bool IsSeparatedFrame(TiffContext* context) {
  uint16_t photometric = 0;
  return TIFFGetField(context->tiff, TIFFTAG_PHOTOMETRIC, &photometric) &&
         photometric == PHOTOMETRIC_SEPARATED;
}

bool DecodeSeparatedFrame(TiffContext* context, RasterBitmap* bitmap) {
  SeparatedLayout layout;
  if (!ReadLayout(context->tiff, &layout)) return false;
  SeparatedDecoder decoder(context, bitmap, layout);
  return decoder.Run();
}
