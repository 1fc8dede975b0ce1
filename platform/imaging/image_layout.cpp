/*
 * Holds the checks and conversions that the format readers and their callers share. The leading
 * bytes of the data select a reader, which can run once for the layout and again for the pixels.
 * CheckImageSize guards the size before allocation, and SameLayout compares the two runs.
 * BgrRowConverter then turns finished rows into three bytes per pixel.
 */
#include "platform/imaging/image_layout.h"

#include <cstring>

namespace kq {

GpStatus CheckImageSize(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return GpStatus::InvalidParameter;
  uint64_t pixels = 0;
  // The limit is 536870911 pixels, so 32768 x 16384 is refused for being one over. The overflow
  // test comes first because a wrapped product could look small.
  if (__builtin_mul_overflow(width, height, &pixels) || pixels > kMaxImageBytes / 4) {
    return GpStatus::OutOfMemory;
  }
  return GpStatus::Ok;
}

ImageReader ReaderForContent(const uint8_t* head, size_t size) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each size test precedes its comparison, so a short head is never read past its end.
  if (size >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return ReadPngImage;
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ReadJpegImage;
  if (size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
    return ReadGifImage;
  }
  if (size >= 2 && head[0] == 'B' && head[1] == 'M') return ReadBmpImage;
  return nullptr;
}

// Palettes are not compared; a difference there does not fail the second pass.
bool SameLayout(const ImageLayout& expected, const ImageLayout& found) {
  return expected.width == found.width && expected.height == found.height &&
         expected.format == found.format;
}

BgrRowConverter::BgrRowConverter(const ImageLayout& layout)
    : width_(layout.width), format_(layout.format) {
  // Entries beyond the palette keep their zero bytes, so any 8-bit index finds a colour.
  for (size_t i = 0; i < layout.palette.size() && i < 256; ++i) {
    const ARGB color = layout.palette[i];
    palette_bgr_[i][0] = static_cast<uint8_t>(color);
    palette_bgr_[i][1] = static_cast<uint8_t>(color >> 8);
    palette_bgr_[i][2] = static_cast<uint8_t>(color >> 16);
  }
}

void BgrRowConverter::Convert(const uint8_t* row, uint8_t* bgr) const {
  switch (format_) {
    case PixelFormat1bppIndexed:
      for (uint32_t x = 0; x < width_; ++x) {
        // The leftmost pixel is the highest bit: x = 10 reads row[1] shifted right by 5.
        const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
        std::memcpy(bgr + 3 * x, palette_bgr_[bit], 3);
      }
      break;
    case PixelFormat8bppIndexed:
      for (uint32_t x = 0; x < width_; ++x) std::memcpy(bgr + 3 * x, palette_bgr_[row[x]], 3);
      break;
    case PixelFormat32bppARGB:
      // ARGB pixels lie in memory as B, G, R, A, so the first three bytes are copied and alpha is
      // dropped.
      for (uint32_t x = 0; x < width_; ++x) std::memcpy(bgr + 3 * x, row + 4 * x, 3);
      break;
    default:
      std::memcpy(bgr, row, 3 * static_cast<size_t>(width_));
      break;
  }
}

}  // namespace kq
