#include "codec/cmyk_to_rgb.h"

#include <cmath>

namespace {

constexpr int kGridSize = 9;
constexpr int kGridStep = 8192;  // one grid step in 13-bit fixed point
constexpr int kMaxScaled = 255 * 256;

const uint8_t kGrid[kGridSize * kGridSize * kGridSize * kGridSize * 3] = {
#include "codec/cmyk_to_rgb_grid.inc"
};

// Node coordinates step by this many grid entries per ink (c, m, y, k).
constexpr int kInkStride[4] = {kGridSize * kGridSize * kGridSize, kGridSize* kGridSize, kGridSize,
                               1};

uint8_t InkToByte(float ink) {
  if (!(ink > 0.0f)) return 0;  // NaN too
  if (ink >= 1.0f) return 255;
  return uint8_t(std::lround(ink * 255.0f));
}

// Always inlined: rows call it once per pixel.
inline __attribute__((always_inline)) void Interpolate(const uint8_t inks[4], uint8_t rgb[3]) {
  int nearest = 0;   // entry index of the nearest node
  int neighbour[4];  // byte offset of the node one step away in each ink
  int distance[4];   // ≤ 0: how far the ink lies from the nearest node
  for (int i = 0; i < 4; ++i) {
    const int scaled = inks[i] * 256;
    const int node = (scaled + kGridStep / 2) >> 13;
    const int floor_node = scaled >> 13;
    // The neighbour lies on the other side of the ink, so it stays in 0-8.
    const int other = floor_node == node ? node + 1 : floor_node;
    nearest += node * kInkStride[i];
    neighbour[i] = (other - node) * kInkStride[i] * 3;
    distance[i] = (scaled - node * kGridStep) * (node - other);
  }
  const uint8_t* corner = kGrid + nearest * 3;
  for (int channel = 0; channel < 3; ++channel) {
    int sum = corner[channel] * 256;
    for (int i = 0; i < 4; ++i) {
      sum += (corner[channel] - corner[neighbour[i] + channel]) * distance[i] / 32;
    }
    // Interpolation may overshoot either end; clamp rather than wrap.
    if (sum < 0) sum = 0;
    if (sum > kMaxScaled) sum = kMaxScaled;
    rgb[channel] = uint8_t(sum >> 8);
  }
}

}  // namespace

void CmykToRgbTable(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t* r, uint8_t* g,
                    uint8_t* b) {
  const uint8_t inks[4] = {c, m, y, k};
  uint8_t rgb[3];
  Interpolate(inks, rgb);
  *r = rgb[0];
  *g = rgb[1];
  *b = rgb[2];
}

void CmykRowToBgr(const uint8_t* cmyk, int pixels, uint8_t* bgr) {
  for (int i = 0; i < pixels; ++i, cmyk += 4, bgr += 3) {
    uint8_t rgb[3];
    Interpolate(cmyk, rgb);
    bgr[0] = rgb[2];
    bgr[1] = rgb[1];
    bgr[2] = rgb[0];
  }
}

void CmykToRgbFloat(float c, float m, float y, float k, float* r, float* g, float* b) {
  uint8_t rgb[3];
  CmykToRgbTable(InkToByte(c), InkToByte(m), InkToByte(y), InkToByte(k), &rgb[0], &rgb[1], &rgb[2]);
  *r = rgb[0] / 255.0f;
  *g = rgb[1] / 255.0f;
  *b = rgb[2] / 255.0f;
}
