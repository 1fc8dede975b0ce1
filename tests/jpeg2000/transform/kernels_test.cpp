// Wavelet kernels: taps, normalising scales, gains and the step sizes that
// quantisation derives from them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/transform/j2k_kernels.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace {

// The kernel object returns a pointer to the centre tap and sets `half` to the reach on either
// side, so a reach of 2 yields five taps. `which` must name an existing response, as a null
// pointer is not handled.
std::vector<float> Taps(j2k_kernels& kernels, int which) {
  int half = -1;
  const float* centre = kernels.get_impulse_response(which, half);
  return std::vector<float>(centre - half, centre + half + 1);
}

// The taps are sums of powers of two and exact in a float, so they are compared without tolerance.
// Responses 0 and 1 are the low and high analysis filters, 2 and 3 the synthesis ones.
TEST(J2kKernels, FiveThreeTapsAreTheIntegerKernels) {
  j2k_kernels kernels(Ckernels_W5X3, true);
  EXPECT_EQ(Taps(kernels, 0), (std::vector<float>{-0.125f, 0.25f, 0.75f, 0.25f, -0.125f}));
  EXPECT_EQ(Taps(kernels, 1), (std::vector<float>{-0.5f, 1.0f, -0.5f}));
  EXPECT_EQ(Taps(kernels, 2), (std::vector<float>{0.5f, 1.0f, 0.5f}));
  EXPECT_EQ(Taps(kernels, 3), (std::vector<float>{-0.125f, -0.25f, 0.75f, -0.25f, -0.125f}));
  int half = 0;
  // Past the four responses the answer is null.
  EXPECT_EQ(kernels.get_impulse_response(4, half), nullptr);
  int steps = 0;
  float low = 0, high = 0;
  const float* factors = kernels.get_lifting_factors(steps, low, high);
  EXPECT_EQ(steps, 2);
  // The predict step comes first and the update step second. The downshifts below state the same
  // sizes for integer arithmetic: 1/2 is a shift by 1 and 1/4 a shift by 2.
  EXPECT_EQ(factors[0], -0.5f);
  EXPECT_EQ(factors[1], 0.25f);
  EXPECT_EQ(low, 1.0f);
  EXPECT_EQ(high, 1.0f);
  ASSERT_NE(kernels.lifting_downshifts(), nullptr);
  EXPECT_EQ(kernels.lifting_downshifts()[0], 1);
  EXPECT_EQ(kernels.lifting_downshifts()[1], 2);
}

TEST(J2kKernels, NineSevenScalesNormaliseTheResponses) {
  j2k_kernels kernels(Ckernels_W9X7, false);
  int steps = 0;
  float low = 0, high = 0;
  kernels.get_lifting_factors(steps, low, high);
  EXPECT_EQ(steps, 4);
  // The two reciprocals multiply to 2: the high band is held at half the gain that scaling by K
  // and 1/K alone would give.
  EXPECT_NEAR(1 / low, 1.2301741, 1e-5);
  EXPECT_NEAR(1 / high, 1.6257861, 1e-5);
  // Shifts exist for integer lifting only, so the irreversible kernel has none.
  EXPECT_EQ(kernels.lifting_downshifts(), nullptr);
  // Unit gain at DC for the low analysis response, at Nyquist for the high.
  double dc = 0, nyquist = 0;
  const std::vector<float> low_taps = Taps(kernels, 0);
  const std::vector<float> high_taps = Taps(kernels, 1);
  ASSERT_EQ(low_taps.size(), 9u);
  ASSERT_EQ(high_taps.size(), 7u);
  for (float tap : low_taps) dc += tap;
  // Alternating signs sample the response at the Nyquist frequency. In C++ -3 % 2 is -1, still
  // nonzero, so odd taps on both sides of the centre are negated.
  for (int k = -3; k <= 3; ++k) nyquist += (k % 2 ? -1 : 1) * high_taps[size_t(k + 3)];
  EXPECT_NEAR(dc, 1.0, 1e-6);
  EXPECT_NEAR(nyquist, 1.0, 1e-6);
}

TEST(J2kKernels, ConstructionErrors) {
  EXPECT_EQ(kqtest::CoreErrorOf([] { j2k_kernels kernels(2, false); }),
            "Illegal DWT kernel ID used to construct a `j2k_kernels' object.");
  EXPECT_EQ(kqtest::CoreErrorOf([] { j2k_kernels kernels(Ckernels_W9X7, true); }),
            "The W9X7 kernel may not be used for reversible compression!");
}

TEST(J2kKernels, EnergyGains) {
  for (int id : {Ckernels_W9X7, Ckernels_W5X3}) {
    SCOPED_TRACE(id);
    j2k_kernels kernels(id, false);
    // With no level at all, the low band is the signal itself and the high band does not exist.
    EXPECT_EQ(kernels.get_energy_gain(2, 0), 1.0);
    EXPECT_EQ(kernels.get_energy_gain(3, 0), 0.0);
    // Two levels deeper the gain must be exactly four times as large.
    EXPECT_EQ(kernels.get_energy_gain(2, 6), 4 * kernels.get_energy_gain(2, 4));
    EXPECT_EQ(kernels.get_energy_gain(3, 6), 4 * kernels.get_energy_gain(3, 4));
  }
  // The 5/3 synthesis energies at one level: (1/2 1 1/2) and
  // (-1/8 -1/4 3/4 -1/4 -1/8) squared.
  j2k_kernels five_three(Ckernels_W5X3, true);
  // 1/4 + 1 + 1/4 = 1.5 for the low band; 1/64 + 1/16 + 9/16 + 1/16 + 1/64 = 0.71875 for the high.
  EXPECT_DOUBLE_EQ(five_three.get_energy_gain(2, 1), 1.5);
  EXPECT_DOUBLE_EQ(five_three.get_energy_gain(3, 1), 0.71875);
}

TEST(J2kKernels, BiboGainsOfOneLevel) {
  j2k_kernels kernels(Ckernels_W5X3, true);
  // Starting at -1 shows that both outputs are written even when the call returns null.
  double low = -1, high = -1;
  EXPECT_EQ(kernels.get_bibo_gains(0, low, high), nullptr);
  EXPECT_EQ(low, 1.0);
  EXPECT_EQ(high, 0.0);
  // The predict step spreads the impulse to 1 + 0.5 + 0.5.
  const double* step_gains = kernels.get_bibo_gains(1, low, high);
  ASSERT_NE(step_gains, nullptr);
  EXPECT_DOUBLE_EQ(step_gains[0], 2.0);
  EXPECT_DOUBLE_EQ(high, 2.0);
  // The update step comes last and completes the low band, so its gain is the band's own.
  EXPECT_DOUBLE_EQ(step_gains[1], low);
  EXPECT_GT(low, 1.0);
}

TEST(J2kKernels, QuantisationDerivesEveryStepFromTheDefaultBase) {
  kqtest::ParamsStructure s(kqtest::SizBody({}));
  // Irreversible 9/7, five levels.
  ASSERT_TRUE(s.Dispatch(kMarkerCOD, kqtest::ByteString({0, 0, 0, 1, 0, 5, 4, 4, 0, 0})));
  j2k_params* qcd = s.cluster(kQcdCluster)->access_relation(-1, -1, 0, true);
  // Steps set by hand, far above what the expectations allow; finalising must replace them with
  // derived ones.
  for (int r = 0; r < 3; ++r) qcd->set(Qabs_steps, r, 0, 0.5);
  // The COD cluster goes first, since the steps depend on its kernel and number of levels.
  s.cluster(kCodCluster)->finalize();
  qcd->finalize();
  EXPECT_FALSE(kqtest::BoolOf(qcd, Qderived));
  EXPECT_FLOAT_EQ(kqtest::RealOf(qcd, Qstep), 1.0f / 256);

  j2k_kernels kernels(Ckernels_W9X7, false);
  // A step is kept as an exponent and a mantissa, so the expected value takes the same round trip
  // before an exact comparison.
  auto representable = [](double step) {
    int exponent = 0, mantissa = 0;
    step_to_exponent_mantissa(float(step), exponent, mantissa);
    return step_from_exponent_mantissa(exponent, mantissa);
  };
  const double base = 1.0 / 256;
  EXPECT_EQ(kqtest::RealOf(qcd, Qabs_steps, 0),
            representable(base / kernels.get_energy_gain(2, 5)));
  for (int level = 5; level >= 1; --level) {
    SCOPED_TRACE(level);
    const double low = kernels.get_energy_gain(2, level);
    const double high = kernels.get_energy_gain(3, level);
    // Step 0 is the LL band's, then three follow for each level from the deepest: level 5 starts
    // at 1, level 4 at 4 and level 1 at 13, which ends the list at 15.
    const int first = 3 * (5 - level) + 1;
    // A two-dimensional band's energy gain is the product of its row and column gains, and the
    // step is divided by the square root of it. HL and LH mix one low and one high, while HH has
    // high twice and so divides by `high` itself.
    EXPECT_EQ(kqtest::RealOf(qcd, Qabs_steps, first), representable(base / std::sqrt(high * low)));
    EXPECT_EQ(kqtest::RealOf(qcd, Qabs_steps, first + 1),
              representable(base / std::sqrt(high * low)));
    EXPECT_EQ(kqtest::RealOf(qcd, Qabs_steps, first + 2), representable(base / high));
  }
  float step = 0;
  EXPECT_FALSE(qcd->get(Qabs_steps, 0, 0, step, true, true, false)) << "marked derived";
}

}  // namespace
