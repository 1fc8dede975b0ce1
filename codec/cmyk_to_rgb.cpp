#include "codec/cmyk_to_rgb.h"

#include <array>
#include <cmath>
#include <cstring>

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

// Where one ink value lies on the grid: its nearest node, the direction of
// the node on the other side of it (so the neighbour stays in 0-8), and its
// distance from the nearest node in 13-bit fixed point (≤ 0), divided by 32.
// The distance is a multiple of 256, as inks are scaled by 256, so each
// step's (corner - neighbour) × distance / 32 equals the exact product with
// that weight.
struct InkStep {
  int8_t node;
  int8_t toward;
  int16_t weight;
};

constexpr std::array<InkStep, 256> MakeInkSteps() {
  std::array<InkStep, 256> steps{};
  for (int ink = 0; ink < 256; ++ink) {
    const int scaled = ink * 256;
    const int node = (scaled + kGridStep / 2) >> 13;
    const int floor_node = scaled >> 13;
    const int other = floor_node == node ? node + 1 : floor_node;
    steps[ink] = {int8_t(node), int8_t(other - node),
                  int16_t((scaled - node * kGridStep) * (node - other) / 32)};
  }
  return steps;
}

constexpr std::array<InkStep, 256> kInkSteps = MakeInkSteps();

// Always inlined: rows call it once per pixel.
inline __attribute__((always_inline)) void Interpolate(const uint8_t inks[4], uint8_t rgb[3]) {
  int nearest = 0;   // entry index of the nearest node
  int neighbour[4];  // byte offset of the neighbour node in each ink
  int weight[4];
  for (int i = 0; i < 4; ++i) {
    const InkStep& step = kInkSteps[inks[i]];
    nearest += step.node * kInkStride[i];
    neighbour[i] = step.toward * kInkStride[i] * 3;
    weight[i] = step.weight;
  }
  const uint8_t* corner = kGrid + nearest * 3;
  for (int channel = 0; channel < 3; ++channel) {
    int sum = corner[channel] * 256;
    for (int i = 0; i < 4; ++i) {
      sum += (corner[channel] - corner[neighbour[i] + channel]) * weight[i];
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
  // Neighbouring pixels often share their inks.
  uint32_t last_inks = 0;
  uint8_t rgb[3];
  Interpolate(reinterpret_cast<const uint8_t*>(&last_inks), rgb);
  for (int i = 0; i < pixels; ++i, cmyk += 4, bgr += 3) {
    uint32_t inks;
    std::memcpy(&inks, cmyk, 4);
    if (inks != last_inks) {
      Interpolate(cmyk, rgb);
      last_inks = inks;
    }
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
