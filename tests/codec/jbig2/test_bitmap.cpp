/*
 * Makes seeded test images and converts between one byte per pixel and packed rows of bits. The
 * same pattern, size and seed give the same image, so a test can rebuild its source. Pixel values
 * are 0 or 1 throughout, which the comparison of bitmaps and the composition operators rely on.
 */
#include "tests/codec/jbig2/test_bitmap.h"

#include <random>

namespace kqtest {

std::string PatternName(TestPattern pattern) {
  switch (pattern) {
    case TestPattern::kRandom:
      return "random";
    case TestPattern::kText:
      return "text";
    case TestPattern::kRepeatedRows:
      return "repeated";
  }
  return "?";
}

TestBitmap MakeTestBitmap(TestPattern pattern, int width, int height, uint32_t seed) {
  TestBitmap bitmap(width, height);
  std::mt19937 random(seed);
  switch (pattern) {
    case TestPattern::kRandom:
      for (auto& pixel : bitmap.pixels) pixel = uint8_t(random() & 1);
      break;
    case TestPattern::kText:
      // Glyph-like blocks on lines of text, with white margins between.
      for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
          // Each cell is 9 by 12 pixels with a block of 6 by 8 in it. The block's left column and
          // top row are solid, the rest is black with a chance of three in five.
          const int line = y % 12, column = x % 9;
          const bool inside = line >= 2 && line < 10 && column >= 1 && column < 7;
          bitmap.Set(x, y, inside && (random() % 5 < 3 || column == 1 || line == 2) ? 1 : 0);
        }
      }
      break;
    case TestPattern::kRepeatedRows:
      // Runs of equal rows, so that typical prediction skips most of them.
      for (int y = 0; y < height; y++) {
        // Only rows 0, 7, 14 and so on are drawn afresh; the six after each copy the row above.
        if (y % 7 != 0 && y > 0) {
          for (int x = 0; x < width; x++) bitmap.Set(x, y, bitmap.Get(x, y - 1));
          continue;
        }
        // Stripes three pixels wide change phase with each new run, and adding 1 flips about a
        // quarter of the pixels. At x = 4, y = 7 the sum is 1 + 1, so 0, or 1 when flipped.
        for (int x = 0; x < width; x++)
          bitmap.Set(x, y, (x / 3 + y / 7 + int(random() % 4 == 0)) & 1);
      }
      break;
  }
  return bitmap;
}

TestBitmap FromJbig2(const Jbig2Bitmap& bitmap) {
  TestBitmap result(bitmap.width, bitmap.height);
  for (int y = 0; y < bitmap.height; y++) {
    for (int x = 0; x < bitmap.width; x++) result.Set(x, y, bitmap.GetPixel(x, y));
  }
  return result;
}

std::vector<uint8_t> PackRows(const TestBitmap& bitmap, int stride, bool ones_in_padding) {
  // The stride must cover the width. Padding keeps this fill value because the loop touches only
  // bits inside the width.
  std::vector<uint8_t> rows(size_t(stride) * size_t(bitmap.height), ones_in_padding ? 0xFF : 0x00);
  for (int y = 0; y < bitmap.height; y++) {
    for (int x = 0; x < bitmap.width; x++) {
      uint8_t& byte = rows[size_t(y) * stride + size_t(x / 8)];
      const uint8_t mask = uint8_t(0x80 >> (x % 8));
      // The clearing branch matters when the fill is 0xFF. Pixel 9 of a row is mask 0x40 in its
      // second byte.
      byte = bitmap.Get(x, y) ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    }
  }
  return rows;
}

TestBitmap UnpackRows(const uint8_t* rows, int width, int height, int stride, bool inverted) {
  TestBitmap bitmap(width, height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const int bit = (rows[size_t(y) * stride + size_t(x / 8)] >> (7 - x % 8)) & 1;
      bitmap.Set(x, y, inverted ? 1 - bit : bit);
    }
  }
  return bitmap;
}

// Expects 0 or 1 for both pixels, or XNOR would leave that range. Any operator above 3 replaces.
int ComposedPixel(int old_value, int value, int op) {
  switch (op) {
    case 0: return old_value | value;
    case 1: return old_value & value;
    case 2: return old_value ^ value;
    case 3: return 1 - (old_value ^ value);
    default: return value;
  }
}

}  // namespace kqtest
