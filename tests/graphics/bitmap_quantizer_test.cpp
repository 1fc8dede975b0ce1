#include <gtest/gtest.h>

#include <vector>

#include "graphics/raster_bitmap.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;

// The colour of a 12-bit key, each channel's low four bits clear.
uint32_t ColorOfKey(uint32_t key) {
  return kBlack | (key >> 8 & 0xF) << 20 | (key >> 4 & 0xF) << 12 | (key & 0xF) << 4;
}

int Distance(uint32_t a, uint32_t b) {
  int total = 0;
  for (int shift : {16, 8, 0}) {
    int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    total += d * d;
  }
  return total;
}

// A one-row 24-bit bitmap in which colour j appears counts[j] times; every
// channel carries noise in its low bits, which the keys ignore.
struct CountedColors {
  CountedColors(const std::vector<uint32_t>& keys, const std::vector<int>& counts) {
    int width = 0;
    for (int count : counts) width += count;
    EXPECT_NE(bitmap.Allocate(width, 1, 24), nullptr);
    uint8_t* pixel = bitmap.RowPointer(0);
    for (size_t j = 0; j < keys.size(); ++j) {
      for (int n = 0; n < counts[j]; ++n, pixel += 3) {
        pixel[0] = static_cast<uint8_t>((keys[j] & 0xF) << 4 | (n % 16));
        pixel[1] = static_cast<uint8_t>((keys[j] >> 4 & 0xF) << 4 | 0x9);
        pixel[2] = static_cast<uint8_t>((keys[j] >> 8 & 0xF) << 4 | (j % 16));
      }
    }
  }
  RasterBitmap bitmap;
};

// 13 is prime to 4096, so these keys are distinct and spread over the cube.
std::vector<uint32_t> SpreadKeys(int count) {
  std::vector<uint32_t> keys;
  for (int j = 0; j < count; ++j) keys.push_back(static_cast<uint32_t>(j * 13 + 7) % 4096);
  return keys;
}

// Colour j appears j + 1 times: no two colours tie.
std::vector<int> RisingCounts(int count) {
  std::vector<int> counts;
  for (int j = 0; j < count; ++j) counts.push_back(j + 1);
  return counts;
}

TEST(BitmapQuantizer, KeepsThe256MostFrequentColoursAndMapsTheRestToTheNearest) {
  std::vector<uint32_t> keys = SpreadKeys(300);
  CountedColors colors(keys, RisingCounts(300));
  ASSERT_TRUE(colors.bitmap.ChangeFormat(8));
  const uint32_t* palette = colors.bitmap.GetPalette();
  ASSERT_NE(palette, nullptr);
  // Most frequent first: colour 299 is entry 0, colour 44 entry 255.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(palette[i], ColorOfKey(keys[299 - i])) << i;

  const uint8_t* index = colors.bitmap.RowPointer(0);
  for (int j = 0; j < 300; ++j) {
    int expected = 299 - j;
    if (j < 44) {
      // The first of the nearest palette colours.
      int best = 1000000;
      for (int i = 0; i < 256; ++i) {
        int d = Distance(ColorOfKey(keys[j]), palette[i]);
        if (d < best) best = d, expected = i;
      }
    }
    for (int n = 0; n <= j; ++n) ASSERT_EQ(*index++, expected) << "colour " << j;
  }
}

TEST(BitmapQuantizer, FewColoursLeaveTheRestOfThePaletteBlack) {
  std::vector<uint32_t> keys = {0xF00, 0x0F0, 0x00F, 0x123, 0xFFF};
  CountedColors colors(keys, {3, 1, 5, 2, 4});
  ASSERT_TRUE(colors.bitmap.ChangeFormat(8));
  const uint32_t* palette = colors.bitmap.GetPalette();
  const uint32_t expected[] = {ColorOfKey(0x00F), ColorOfKey(0xFFF), ColorOfKey(0xF00),
                               ColorOfKey(0x123), ColorOfKey(0x0F0)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(palette[i], expected[i]) << i;
  for (int i = 5; i < 256; ++i) ASSERT_EQ(palette[i], kBlack) << i;
  const uint8_t* index = colors.bitmap.RowPointer(0);
  const uint8_t expected_indices[] = {2, 2, 2, 4, 0, 0, 0, 0, 0, 3, 3, 1, 1, 1, 1};
  for (uint8_t want : expected_indices) EXPECT_EQ(*index++, want);
}

TEST(BitmapQuantizer, FixedTablesReplaceTheKeysColours) {
  std::vector<uint32_t> keys = {0xF00, 0x5A3, 0x333};
  CountedColors colors(keys, {3, 2, 1});
  BitmapQuantizer ramp;
  ASSERT_EQ(ramp.BuildQuantizedPalette(&colors.bitmap, BitmapQuantizer::kGreyRamp), 1);
  // The nearest grey is the channels' mean, rounded.
  EXPECT_EQ(ramp.GetPalette()[0], 0xFF505050);  // (240 + 0 + 0) / 3
  EXPECT_EQ(ramp.GetPalette()[1], 0xFF606060);  // (80 + 160 + 48) / 3
  EXPECT_EQ(ramp.GetPalette()[2], 0xFF303030);
  EXPECT_EQ(ramp.IndexOfKey(0x5A3), 1);

  BitmapQuantizer cube;
  ASSERT_EQ(cube.BuildQuantizedPalette(&colors.bitmap, BitmapQuantizer::kColorCube), 1);
  EXPECT_EQ(cube.GetPalette()[0], 0xFFFF0000);
  EXPECT_EQ(cube.GetPalette()[1], 0xFF66AA33);  // 80, 160, 48 -> 102, 170, 51
  EXPECT_EQ(cube.GetPalette()[2], 0xFF333333);  // a grey the cube lacks
  EXPECT_EQ(cube.GetPalette()[3], kBlack);
}

TEST(BitmapQuantizer, NeedsATrueColourSource) {
  BitmapQuantizer quantizer;
  EXPECT_EQ(quantizer.BuildQuantizedPalette(nullptr, BitmapQuantizer::kKeyColors), 0);
  RasterBitmap grey;
  ASSERT_NE(grey.Allocate(2, 2, 8), nullptr);
  EXPECT_EQ(quantizer.BuildQuantizedPalette(&grey, BitmapQuantizer::kKeyColors), 0);
}

}  // namespace
