// The inverse colour transform: exact inversion of the reversible forward
// transform, and the edge cases of both transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "jpeg2000/transform/colour_transform.h"
#include "tests/jpeg2000/coding/line_set.h"

namespace {

// Gives typed access to a line's samples. The general template has no body, so only the two word
// types specialised below can be used.
template <typename T>
T* Words(sample_line& line);
template <>
int16_t* Words<int16_t>(sample_line& line) { return line.words16(); }
template <>
int32_t* Words<int32_t>(sample_line& line) { return line.words32(); }

// The forward reversible transform as the standard writes it.
template <typename T>
void CheckReversibleInverts(int bits, bool sixteen_bit) {
  constexpr int kWidth = 500;
  // Seeding with the bit depth gives the same samples on every run.
  std::mt19937 rng{uint32_t(bits)};
  kqtest::LineSet lines(3, kWidth, true, sixteen_bit);
  std::vector<int64_t> red(kWidth), green(kWidth), blue(kWidth);
  // Samples lie in [-half, half - 1]. For 14 bits that is -8192 to 8191, so a difference such as
  // blue - green stays within 16383 and fits a 16-bit word; 29 bits leave similar room in 32.
  const int64_t half = int64_t(1) << (bits - 1);
  for (int i = 0; i < kWidth; ++i) {
    red[i] = int64_t(rng() % (2 * half)) - half;
    green[i] = int64_t(rng() % (2 * half)) - half;
    blue[i] = int64_t(rng() % (2 * half)) - half;
    // Needs a true floor: a sum of -3 must give -1, whereas integer division would give 0.
    const int64_t y = int64_t(std::floor(double(red[i] + 2 * green[i] + blue[i]) / 4));
    Words<T>(lines[0])[i] = T(y);
    Words<T>(lines[1])[i] = T(blue[i] - green[i]);
    Words<T>(lines[2])[i] = T(red[i] - green[i]);
  }
  // Works in place: the lines go in as luma, blue difference and red difference and come out as
  // red, green and blue. A width of -1 means the whole line, as the check of all samples below
  // confirms.
  inverse_colour_transform(lines[0], lines[1], lines[2], -1);
  for (int i = 0; i < kWidth; ++i) {
    ASSERT_EQ(Words<T>(lines[0])[i], red[i]) << i;
    ASSERT_EQ(Words<T>(lines[1])[i], green[i]) << i;
    ASSERT_EQ(Words<T>(lines[2])[i], blue[i]) << i;
  }
}

TEST(J2kColourTransform, ReversibleInvertsTheForwardTransform) {
  CheckReversibleInverts<int16_t>(14, true);
  CheckReversibleInverts<int32_t>(29, false);
}

TEST(J2kColourTransform, EdgeCases) {
  struct Case {
    const char* name;
    bool integers, sixteen_bit;
    int width;  // given to the transform
    double y, cb, cr;
    double red, green, blue;  // expected in the first sample
    bool second_changes;      // whether sample 1 is transformed too
  };
  // In the first row floor((-1 - 2) / 4) = -1, so green is 0 + 1 = 1, red is -2 + 1 = -1 and blue
  // is -1 + 1 = 0. In the float row red is 0.25 - 1.402 * 0.0625 = 0.162375 and blue is 0.25 +
  // 1.772 * 0.125 = 0.4715.
  const Case cases[] = {
      {"RCT floors the quarter", true, false, -1, 0, -1, -2, -1, 1, 0, true},
      {"RCT 16-bit", true, true, 1, 0, -1, -2, -1, 1, 0, false},
      {"ICT fixed point, grey stays grey", false, true, -1, 8192, 0, 0, 8192, 8192, 8192, true},
      {"ICT float", false, false, 2, 0.25, 0.125, -0.0625, 0.162375, 0.2516165, 0.4715, true},
      {"zero width changes nothing", true, false, 0, 5, 6, 7, 5, 6, 7, false},
  };
  for (const Case& c : cases) {
    kqtest::LineSet lines(3, 2, c.integers, c.sixteen_bit);
    const double in[3] = {c.y, c.cb, c.cr};
    for (int l = 0; l < 3; ++l) {
      for (int i = 0; i < 2; ++i) {
        // The two flags select the storage: floats when neither is set, 16-bit words whenever
        // sixteen_bit is set, and 32-bit words otherwise.
        if (!c.sixteen_bit && !c.integers) {
          lines[size_t(l)].floats()[i] = float(in[l]);
        } else if (c.sixteen_bit) {
          lines[size_t(l)].words16()[i] = int16_t(in[l]);
        } else {
          lines[size_t(l)].words32()[i] = int32_t(in[l]);
        }
      }
    }
    inverse_colour_transform(lines[0], lines[1], lines[2], c.width);
    const double expected[3] = {c.red, c.green, c.blue};
    for (int l = 0; l < 3; ++l) {
      for (int i = 0; i < 2; ++i) {
        double got;
        if (!c.sixteen_bit && !c.integers) {
          got = lines[size_t(l)].floats()[i];
        } else if (c.sixteen_bit) {
          got = lines[size_t(l)].words16()[i];
        } else {
          got = lines[size_t(l)].words32()[i];
        }
        // A sample outside the given width must keep its input value: with width 1 that is sample
        // 1, with width 0 both.
        const double want = (i == 0 && c.width != 0) || (i == 1 && c.second_changes) ? expected[l] : in[l];
        // The tolerance allows for float rounding; integer samples that differ at all differ by at
        // least 1, so for them the check is exact.
        EXPECT_NEAR(got, want, 1e-4) << c.name << " line " << l << " sample " << i;
      }
    }
  }
}

}  // namespace
