// Writes bitmap files byte by byte for the BMP tests: any header size,
// palettes, bit-field masks, and pixel data given as stored (raw rows or
// hand-written RLE codes).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct BmpSpec {
  uint32_t header_size = 40;  // 12, 40, 124 …
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top-down
  uint16_t bpp = 24;
  uint16_t planes = 1;
  uint32_t compression = 0;
  uint32_t colors_used = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // red, green, blue, written after a 40-byte header
  Bytes pixels;                   // the data as stored
};

Bytes WriteBmp(const BmpSpec& spec);

using PixelRows = std::vector<std::vector<uint32_t>>;

// Stored rows, padded to 32 bits, of pixel values given top-down: palette
// indices up to 8 bits, the pixel word for 16 and 32 bits, 0xRRGGBB for 24.
// Bottom-up unless `top_down`.
Bytes StoreRows(const PixelRows& rows, uint16_t bpp, bool top_down);

}  // namespace kqtest
