// CIE XYZ to sRGB: the sRGB matrix, then the sRGB transfer function through
// two small tables (fine steps in the steep dark part, coarse above).
#pragma once

#include <array>
#include <cstdint>

// Entries below kSrgbFineSteps are indexed by trunc(v × 1023); above, by
// that index ÷ 4.
constexpr int kSrgbFineSteps = 192;
constexpr int kSrgbCoarseSteps = 256;

// Computed at compile time: round(255 × sRGB(index / 1023)) with index i
// in the fine table and 4 × i in the coarse one.
extern const std::array<uint8_t, kSrgbFineSteps> kSrgbFineTable;
extern const std::array<uint8_t, kSrgbCoarseSteps> kSrgbCoarseTable;

// Each result in 0-1; NaN counts as 0.
void XyzToSrgb(float x, float y, float z, float& r, float& g, float& b);
