/*
 * Undoes the luma and chroma transform of three lines in place, leaving red, green and blue in the
 * first, second and third. The entry point picks integer, fixed-point or float arithmetic from the
 * first line's sample type. The loops read all three samples of a column before writing, and the
 * lines must not overlap.
 */
#include "jpeg2000/transform/colour_transform.h"

#include <cstdint>

#include "jpeg2000/coding/sample_allocator.h"

namespace {

// The irreversible transform's factors from the luminance weights 0.299 and
// 0.114 at full precision.
constexpr double kRed = 0.299, kBlue = 0.114, kGreen = 1.0 - kRed - kBlue;
constexpr double kCrToR = 2 * (1 - kRed);
constexpr double kCrToG = 2 * (1 - kRed) * kRed / kGreen;
constexpr double kCbToG = 2 * (1 - kBlue) * kBlue / kGreen;
constexpr double kCbToB = 2 * (1 - kBlue);

// Adding 0.5 before truncation rounds correctly only for positive factors, so the green terms are
// subtracted in the loop. 1.402 becomes 22970.
constexpr int32_t fixed14(double factor) { return int32_t(factor * 16384 + 0.5); }

template <typename T>
void reversible(T* __restrict y, T* __restrict cb, T* __restrict cr, int width) {
  for (int i = 0; i < width; ++i) {
    // Sums in 32 bits; on 32-bit lines in 64, so no sample overflows.
    const int64_t b = cb[i], r = cr[i];
    // The shift must round down, not towards zero. With y = 100, b = -6, r = 3, the sum -3 shifts
    // to -1, so green is 101, red 104 and blue 95.
    const int64_t green = int64_t(y[i]) - ((b + r) >> 2);
    y[i] = T(r + green);
    cb[i] = T(green);
    cr[i] = T(b + green);
  }
}

void irreversible_float(float* __restrict y, float* __restrict cb, float* __restrict cr,
                        int width) {
  for (int i = 0; i < width; ++i) {
    const double luma = y[i], b = cb[i], r = cr[i];
    y[i] = float(luma + kCrToR * r);
    cb[i] = float(luma - kCrToG * r - kCbToG * b);
    cr[i] = float(luma + kCbToB * b);
  }
}

void irreversible_fixed(int16_t* __restrict y, int16_t* __restrict cb, int16_t* __restrict cr,
                        int width) {
  constexpr int32_t cr_to_r = fixed14(kCrToR), cr_to_g = fixed14(kCrToG),
                    cb_to_g = fixed14(kCbToG), cb_to_b = fixed14(kCbToB);
  for (int i = 0; i < width; ++i) {
    // The 8192 is half of 16384 and makes the final shifts round to nearest.
    const int32_t luma = int32_t(y[i]) * 16384 + 8192, b = cb[i], r = cr[i];
    y[i] = int16_t((luma + cr_to_r * r) >> 14);
    cb[i] = int16_t((luma - cb_to_g * b - cr_to_g * r) >> 14);
    cr[i] = int16_t((luma + cb_to_b * b) >> 14);
  }
}

}  // namespace

void inverse_colour_transform(sample_line& line0, sample_line& line1, sample_line& line2,
                              int width) {
  if (width < 0) width = line0.width();
  // The first line's type decides for all three, so the others must match it.
  if (line0.integers()) {
    if (line0.sixteen_bit()) {
      reversible(line0.words16(), line1.words16(), line2.words16(), width);
    } else {
      reversible(line0.words32(), line1.words32(), line2.words32(), width);
    }
  } else if (line0.sixteen_bit()) {
    irreversible_fixed(line0.words16(), line1.words16(), line2.words16(), width);
  } else {
    irreversible_float(line0.floats(), line1.floats(), line2.floats(), width);
  }
}
