// What the image decoders share: the layout of a decoded image (size, pixel
// format, palette), the rows they write it into, and the conversion of any
// layout to B, G, R rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/gdiplus.h"
#include "platform/imaging/image_input.h"

namespace kq {

// The library's one buffer limit: no image is decoded whose pixels would
// take more bytes than this at four bytes per pixel.
constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;

struct ImageLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelFormat format = 0;
  // Indexed formats only; an index past its end is opaque black.
  std::vector<ARGB> palette;
};

inline int BitsPerPixel(PixelFormat format) { return (format >> 8) & 0xFF; }

// Bytes per row of `width` pixels, padded to 32 bits.
inline size_t PaddedRowBytes(PixelFormat format, uint32_t width) {
  return (static_cast<size_t>(BitsPerPixel(format)) * width + 31) / 32 * 4;
}

// InvalidParameter for an empty image, OutOfMemory for one above the limit,
// else Ok. Decoders ask before they allocate anything of the image's size.
GpStatus CheckImageSize(uint64_t width, uint64_t height);

// Top-down rows of the layout's format.
struct PixelRows {
  uint8_t* scan0;
  size_t stride;
  uint8_t* Row(uint32_t y) const { return scan0 + stride * y; }
};

// Reads the layout of an image from the start of `input`; with `rows`, also
// its pixels, whose layout `layout` holds on entry (another layout now
// fails with InvalidParameter). Damaged or truncated data gives
// InvalidParameter.
using ImageReader = GpStatus (*)(ImageInput& input, ImageLayout* layout, const PixelRows* rows);

GpStatus ReadBmpImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows);
GpStatus ReadPngImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows);
GpStatus ReadJpegImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows);
GpStatus ReadGifImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows);

// The reader for the format the first bytes show; null when none fits.
ImageReader ReaderForContent(const uint8_t* head, size_t size);
// How many first bytes ReaderForContent looks at.
constexpr size_t kContentSniffBytes = 8;

// Whether a decoder's second pass found the layout of its first.
bool SameLayout(const ImageLayout& expected, const ImageLayout& found);

// Rows of one layout as B, G, R: palette entries looked up once per image.
class BgrRowConverter {
 public:
  explicit BgrRowConverter(const ImageLayout& layout);
  void Convert(const uint8_t* row, uint8_t* bgr) const;

 private:
  uint32_t width_;
  PixelFormat format_;
  uint8_t palette_bgr_[256][3] = {};
};

}  // namespace kq
