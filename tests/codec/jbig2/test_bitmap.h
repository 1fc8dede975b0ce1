// Plain bi-level images for the JBIG2 tests: one byte per pixel, 1 = black,
// pixels outside reading as 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/jbig2/jbig2_bitmap.h"

namespace kqtest {

struct TestBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  TestBitmap() = default;
  TestBitmap(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
  int Get(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[size_t(y) * size_t(width) + size_t(x)];
  }
  void Set(int x, int y, int value) {
    pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(value);
  }
  bool operator==(const TestBitmap& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
};

enum class TestPattern { kRandom, kText, kRepeatedRows };
std::string PatternName(TestPattern pattern);
TestBitmap MakeTestBitmap(TestPattern pattern, int width, int height, uint32_t seed);

// A target pixel after a pixel is composed onto it with operator `op`
// (0 OR, 1 AND, 2 XOR, 3 XNOR, 4 REPLACE).
int ComposedPixel(int old_value, int value, int op);

// The pixels of a decoder bitmap (padding bits ignored).
TestBitmap FromJbig2(const Jbig2Bitmap& bitmap);
// Rows of `stride` bytes, most significant bit first; with `ones_in_padding`
// every bit past the width is set.
std::vector<uint8_t> PackRows(const TestBitmap& bitmap, int stride, bool ones_in_padding);
TestBitmap UnpackRows(const uint8_t* rows, int width, int height, int stride, bool inverted);

}  // namespace kqtest
