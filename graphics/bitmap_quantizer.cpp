// The 256-colour quantiser: a histogram of 12-bit keys, the most frequent
// keys become the palette and every other key takes its nearest entry.
#include <algorithm>
#include <cstring>

#include "graphics/raster_bitmap.h"

namespace {

constexpr int kKeyCount = 4096;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

uint32_t Argb(int red, int green, int blue) {
  return kOpaqueBlack | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

// The colour of a key: each channel's four bits high, the low four bits 0.
uint32_t KeyColor(uint32_t key) {
  return kOpaqueBlack | (key >> 4 & 0xF0) << 16 | (key & 0xF0) << 8 | (key << 4 & 0xF0);
}

int SquaredDistance(uint32_t a, uint32_t b) {
  ArgbChannels x = ArgbDecode(a);
  ArgbChannels y = ArgbDecode(b);
  int red = x.red - y.red, green = x.green - y.green, blue = x.blue - y.blue;
  return red * red + green * green + blue * blue;
}

// Index of the colour nearest to `color`; the first of equal distances wins.
int NearestIndex(uint32_t color, const uint32_t* colors, int count) {
  int best = 0;
  int best_distance = 1000000;
  for (int i = 0; i < count; ++i) {
    int distance = SquaredDistance(color, colors[i]);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

// Six levels of red and blue and seven of green (the eye tells greens apart
// best), plus the four greys the cube lacks between black and white.
struct ColorCube {
  ColorCube() {
    int n = 0;
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 7; ++g) {
        for (int b = 0; b < 6; ++b) colors[n++] = Argb(r * 255 / 5, (g * 255 + 3) / 6, b * 255 / 5);
      }
    }
    for (int grey = 1; grey <= 4; ++grey) colors[n++] = Argb(grey * 51, grey * 51, grey * 51);
  }
  uint32_t colors[256];
};

struct GreyRamp {
  GreyRamp() {
    for (int i = 0; i < 256; ++i) colors[i] = Argb(i, i, i);
  }
  uint32_t colors[256];
};

const uint32_t* FixedTable(int mode) {
  static const ColorCube cube;
  static const GreyRamp ramp;
  if (mode == BitmapQuantizer::kColorCube) return cube.colors;
  if (mode == BitmapQuantizer::kGreyRamp) return ramp.colors;
  return nullptr;
}

}  // namespace

int BitmapQuantizer::BuildQuantizedPalette(const RasterSource* source, int mode) {
  if (!source || (source->GetBitsPerPixel() != 24 && source->GetBitsPerPixel() != 32)) return 0;
  uint32_t histogram[kKeyCount] = {};
  int step = source->GetBitsPerPixel() / 8;
  for (int y = 0; y < source->GetHeight(); ++y) {
    const uint8_t* pixel = source->RowPointer(y);
    for (int x = 0; x < source->GetWidth(); ++x, pixel += step) {
      ++histogram[KeyOf(pixel[2], pixel[1], pixel[0])];
    }
  }

  // Keys ascending, then by count ascending: the last is the most frequent.
  uint16_t keys[kKeyCount];
  int count = 0;
  for (int key = 0; key < kKeyCount; ++key) {
    if (histogram[key]) keys[count++] = static_cast<uint16_t>(key);
  }
  std::stable_sort(keys, keys + count,
                   [&](uint16_t a, uint16_t b) { return histogram[a] < histogram[b]; });
  distinct_keys_ = count;

  const uint32_t* table = FixedTable(mode);
  int kept = std::min(count, 256);
  for (int i = 0; i < kept; ++i) {
    uint32_t key = keys[count - 1 - i];
    uint32_t color = KeyColor(key);
    palette_[i] = table ? table[NearestIndex(color, table, 256)] : color;
    index_of_key_[key] = static_cast<uint8_t>(i);
  }
  // Entries without a key of their own are black; no pixel refers to them.
  for (int i = kept; i < 256; ++i) palette_[i] = kOpaqueBlack;
  for (int i = 0; i < count - kept; ++i) {
    index_of_key_[keys[i]] = static_cast<uint8_t>(NearestIndex(KeyColor(keys[i]), palette_, 256));
  }
  return 1;
}
