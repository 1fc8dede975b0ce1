/*
 * Fills two sRGB byte tables during compilation and uses them at run time to turn XYZ colours into
 * sRGB. ConstSrgbByte samples the transfer curve through series-based exp and log, MakeTable
 * spreads those samples over a table, and XyzToSrgb passes each matrix row through Encode, which
 * clamps it and picks the table. The tables are constant, so conversions share no mutable state.
 */
#include "pdf/page/xyz_to_srgb.h"

namespace {

// Compile-time exp and log: argument reduction and fast-converging series,
// accurate to a few units in the last place of a double.
constexpr double kLn2 = 0.69314718055994530942;

constexpr double ConstExp(double x) {
  int halvings = 0;
  while (x > 0.5 || x < -0.5) {
    x /= 2;
    ++halvings;
  }
  double sum = 1, term = 1;
  for (int n = 1; n < 30; ++n) {
    term *= x / n;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i) sum *= sum;
  return sum;
}

// For x > 0: x = m × 2^k with m in [0.5, 1), ln m = 2 atanh((m - 1) / (m + 1)).
constexpr double ConstLog(double x) {
  int k = 0;
  while (x >= 1) {
    x /= 2;
    ++k;
  }
  while (x < 0.5) {
    x *= 2;
    --k;
  }
  const double t = (x - 1) / (x + 1);
  double sum = 0, power = t;
  for (int n = 1; n < 80; n += 2) {
    sum += power / n;
    power *= t * t;
  }
  return 2 * sum + k * kLn2;
}

constexpr double ConstSrgb(double v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * ConstExp(ConstLog(v) / 2.4) - 0.055;
}

constexpr uint8_t ConstSrgbByte(int index) {
  return static_cast<uint8_t>(255 * ConstSrgb(index / 1023.0) + 0.5);
}

template <int kCount, int kStep>
constexpr std::array<uint8_t, kCount> MakeTable() {
  std::array<uint8_t, kCount> table{};
  for (int i = 0; i < kCount; ++i) table[i] = ConstSrgbByte(i * kStep);
  return table;
}

}  // namespace

constexpr std::array<uint8_t, kSrgbFineSteps> kSrgbFineTable = MakeTable<kSrgbFineSteps, 1>();
constexpr std::array<uint8_t, kSrgbCoarseSteps> kSrgbCoarseTable =
    MakeTable<kSrgbCoarseSteps, 4>();

namespace {

// The negated test also catches NaN. An input of 1 gives i = 1023 and coarse entry 255, the last
// one.
float Encode(float v) {
  if (!(v > 0)) v = 0;
  if (v > 1) v = 1;
  const int i = static_cast<int>(v * 1023);
  const uint8_t entry = i < kSrgbFineSteps ? kSrgbFineTable[i] : kSrgbCoarseTable[i / 4];
  return entry / 255.0f;
}

}  // namespace

void XyzToSrgb(float x, float y, float z, float& r, float& g, float& b) {
  r = Encode(3.2410f * x - 1.5374f * y - 0.4986f * z);
  g = Encode(-0.9692f * x + 1.8760f * y + 0.0416f * z);
  b = Encode(0.0556f * x - 0.2040f * y + 1.0570f * z);
}
