/*
 * Draws glyph-like strokes into packed 1-bit rows and turns that ink into a PBM file or a 1-bit
 * bitmap. TextLikeInk sets bits through Page::Dot, with 1 for black; BilevelRowsOf inverts them,
 * widens the rows to the bitmap pitch and settles the bits past the width, and BilevelBitmapOf
 * copies the result into a new bitmap.
 */
#include "tests/codec/bilevel_fixtures.h"

#include <cstring>
#include <random>
#include <string>

namespace kqtest {
namespace {

constexpr int kMargin = 3;
constexpr int kLineHeight = 14;
constexpr int kGlyphHeight = 10;

// One dot of a glyph drawn at `scale`: a square of scale × scale pixels.
struct Page {
  Bytes& ink;
  size_t row_bytes;
  int width, height, scale;

  void Dot(int x, int y) const {
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) {
        const int px = x * scale + dx, py = y * scale + dy;
        // A glyph may start close to the right margin and run past the edge; without this test its
        // dots would set pad bits or spill into the next row. Pixel 10 is bit 0x20 of byte 1.
        if (px < width && py < height) ink[row_bytes * py + px / 8] |= uint8_t(0x80 >> (px % 8));
      }
    }
  }
};

}  // namespace

Bytes TextLikeInk(int width, int height, uint32_t seed, int scale) {
  const size_t row_bytes = (size_t(width) + 7) / 8;
  Bytes ink(row_bytes * height, 0);
  const Page page{ink, row_bytes, width, height, scale};
  const int columns = width / scale, rows = height / scale;
  std::mt19937 random(seed);
  const auto between = [&random](int low, int high) {
    return low + int(random() % uint32_t(high - low + 1));
  };
  for (int top = kMargin; top + kGlyphHeight <= rows; top += kLineHeight) {
    for (int left = kMargin; left < columns - kMargin;) {
      const int glyph_width = between(3, 8);
      // A stem, a bar and a diagonal, each present or not.
      const int stem = left + between(0, glyph_width - 1);
      const int bar = top + between(0, kGlyphHeight - 1);
      // 1 to 7 leaves at least one of the three stroke bits set.
      const int strokes = between(1, 7);
      for (int i = 0; i < kGlyphHeight; ++i) {
        if (strokes & 1) page.Dot(stem, top + i);
        // For a width of 5 the diagonal visits columns 0, 0, 1, 1, up to 4, 4.
        if (strokes & 4) page.Dot(left + i * glyph_width / kGlyphHeight, top + i);
      }
      for (int i = 0; i < glyph_width && (strokes & 2); ++i) page.Dot(left + i, bar);
      left += glyph_width + (between(0, 5) == 0 ? between(4, 8) : between(1, 2));
    }
  }
  return ink;
}

Bytes PbmOf(const Bytes& ink, int width, int height) {
  const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  Bytes file(header.begin(), header.end());
  file.insert(file.end(), ink.begin(), ink.end());
  return file;
}

Bytes BilevelRowsOf(const Bytes& ink, int width, int height, bool pad_bits_set) {
  const size_t row_bytes = (size_t(width) + 7) / 8;
  const size_t pitch = size_t(DefaultPitch(1, width));
  // Width 10 uses two bits of the last byte, so the mask is 0x3F; a multiple of 8 leaves no pad
  // bits.
  const uint8_t pad_mask = width % 8 ? uint8_t(0xFF >> (width % 8)) : 0;
  Bytes rows(pitch * height, pad_bits_set ? 0xFF : 0x00);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &rows[pitch * y];
    for (size_t i = 0; i < row_bytes; ++i) row[i] = uint8_t(~ink[row_bytes * y + i]);
    if (pad_bits_set) {
      row[row_bytes - 1] |= pad_mask;
    } else {
      // Inverting the ink turned its zero pad bits into ones, so they are cleared again here.
      row[row_bytes - 1] &= uint8_t(~pad_mask);
    }
  }
  return rows;
}

std::unique_ptr<RasterBitmap> BilevelBitmapOf(const Bytes& ink, int width, int height,
                                              bool pad_bits_set) {
  auto bitmap = std::make_unique<RasterBitmap>();
  if (!bitmap->Allocate(width, height, kFormatBilevel)) return nullptr;
  const Bytes rows = BilevelRowsOf(ink, width, height, pad_bits_set);
  // The single copy relies on the bitmap having the default pitch that BilevelRowsOf used.
  std::memcpy(bitmap->BufferPointer(), rows.data(), rows.size());
  return bitmap;
}

}  // namespace kqtest
