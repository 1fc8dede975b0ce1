// The lifting steps of the synthesis in each arithmetic, against the
// formulas computed wide: the reversible ±1 factors and the general factor
// agree, and the fixed-point product of strong edges does not overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "jpeg2000/transform/lifting_steps.h"

namespace {

constexpr int kCount = 257;

TEST(J2kDwt, ReversibleStepsFollowTheIntegerFormula) {
  std::mt19937 rng(5);
  // The 5/3 steps, and a general factor that takes the generic loop.
  const lifting_step steps[] = {{0, 0.25f, 0, 1, 2}, {1, -0.5f, 0, -1, 1}, {1, 0.75f, 0, 3, 2}};
  for (const lifting_step& step : steps) {
    std::vector<int32_t> x(kCount), a(kCount), b(kCount);
    std::vector<int16_t> x16(kCount), a16(kCount), b16(kCount);
    std::vector<int64_t> expected(kCount), expected16(kCount);
    for (int i = 0; i < kCount; ++i) {
      x[i] = int32_t(rng()) >> 2;
      a[i] = int32_t(rng()) >> 2;
      b[i] = int32_t(rng()) >> 2;
      x16[i] = int16_t(rng() % 8192) - 4096;
      a16[i] = int16_t(rng() % 8192) - 4096;
      b16[i] = int16_t(rng() % 8192) - 4096;
      const int64_t offset = int64_t(1) << (step.downshift - 1);
      expected[i] = x[i] - ((step.factor * (int64_t(a[i]) + b[i]) + offset) >> step.downshift);
      expected16[i] =
          x16[i] - ((step.factor * (int64_t(a16[i]) + b16[i]) + offset) >> step.downshift);
    }
    lift_reversible(step, x.data(), a.data(), b.data(), kCount);
    lift_reversible(step, x16.data(), a16.data(), b16.data(), kCount);
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(x[i], expected[i]) << "factor " << step.factor << ", sample " << i;
      ASSERT_EQ(x16[i], expected16[i]) << "factor " << step.factor << ", sample " << i;
    }
  }
}

TEST(J2kDwt, FixedPointStepsHoldStrongEdges) {
  // The first 9/7 step: its factor times a sum of neighbours at ±3.0 passes
  // 32 bits.
  const lifting_step step{1, -1.586134f, -103949, 0, 0};
  struct Case {
    int16_t x, a, b;
  };
  const Case cases[] = {{0, 24576, 24576}, {0, -24576, -24576}, {100, 20660, 0},
                        {-7, 32767, 32767}, {5, -32768, -32768}, {0, 1, 0}};
  for (const Case& c : cases) {
    int16_t x = c.x;
    lift_fixed(step, &x, &c.a, &c.b, 1);
    const int64_t product = (int64_t(c.a) + c.b) * step.lambda16 + 32768;
    EXPECT_EQ(x, int16_t(c.x - (product >> 16))) << c.a << " + " << c.b;
  }
  float xf = 1.0f;
  const float af = 0.5f, bf = 0.25f;
  lift_float(step, &xf, &af, &bf, 1);
  EXPECT_FLOAT_EQ(xf, 1.0f + 1.586134f * 0.75f);
}

}  // namespace
