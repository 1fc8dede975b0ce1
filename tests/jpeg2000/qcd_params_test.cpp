// QCD and QCC parameters: segment bodies, the reversible ranges that
// finalisation derives, and the marker form of step sizes.
#include "jpeg2000/params/qcd_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "jpeg2000/params/cod_params.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace {

using kqtest::BoolOf;
using kqtest::ByteString;
using kqtest::IntOf;
using kqtest::ParamsStructure;
using kqtest::RealOf;
using kqtest::SegmentCase;

// The defaults address the main header's values for all components. The object belongs to `s`, so
// the pointer must not outlive it.
j2k_params* Qcd(ParamsStructure& s, int tile = -1, int component = -1) {
  return s.cluster(kQcdCluster)->access_relation(tile, component, 0, true);
}

TEST(J2kParamsQcd, SegmentBodies) {
  // Shared by two cases: a body without even the style byte, and one whose style byte is followed
  // by no step.
  const char kTooSmall[] =
      "Malformed QCD/QCC marker segment encountered. Marker segment is too small.";
  // After the name come the marker, body, tile, tile-part and expected error, then whether the
  // segment is taken and a check on the result.
  const std::vector<SegmentCase> cases = {
      {"expounded", kMarkerQCD, ByteString({0x42, 0x48, 0x00, 0x00, 0x00}), -1, 0, nullptr, true,
       [](ParamsStructure& s) {
         // The style byte keeps the guard bits in its top three bits and the style in the low
         // five: 0x42 is 2 guard bits with style 2, a step for each band.
         EXPECT_EQ(IntOf(Qcd(s), Qguard), 2);
         EXPECT_FALSE(BoolOf(Qcd(s), Qderived));
         // A step has a 5-bit exponent and an 11-bit mantissa. 0x4800 is exponent 9 with mantissa
         // 0, so 2^-9; 0x0000 is 2^0 = 1.
         EXPECT_EQ(RealOf(Qcd(s), Qabs_steps, 0), std::ldexp(1.0f, -9));
         EXPECT_EQ(RealOf(Qcd(s), Qabs_steps, 1), 1.0f);
       }},
      {"derived", kMarkerQCD, ByteString({0x21, 0x08, 0x00}), -1, 0, nullptr, true,
       [](ParamsStructure& s) {
         EXPECT_EQ(IntOf(Qcd(s), Qguard), 1);
         EXPECT_TRUE(BoolOf(Qcd(s), Qderived));
         EXPECT_EQ(RealOf(Qcd(s), Qabs_steps, 0), 0.5f);
         float step = 0;
         // Only the lowest band's step is stored; a plain get() does not work out the others.
         EXPECT_FALSE(Qcd(s)->get(Qabs_steps, 1, 0, step));
       }},
      {"reversible", kMarkerQCD, ByteString({0x40, 0x48, 0x50, 0x50, 0x58}), -1, 0, nullptr, true,
       [](ParamsStructure& s) {
         EXPECT_EQ(IntOf(Qcd(s), Qguard), 2);
         // Reversible bands take one byte each with the range in the top five bits: 0x48 gives 9,
         // 0x50 gives 10 and 0x58 gives 11.
         EXPECT_EQ(IntOf(Qcd(s), Qabs_ranges, 0), 9);
         EXPECT_EQ(IntOf(Qcd(s), Qabs_ranges, 2), 10);
         EXPECT_EQ(IntOf(Qcd(s), Qabs_ranges, 3), 11);
         bool derived = false;
         EXPECT_FALSE(Qcd(s)->get(Qderived, 0, 0, derived));
       }},
      {"style 3", kMarkerQCD, ByteString({0x43, 0x48}), -1, 0,
       "Undefined style byte found in QCD/QCC marker segment!"},
      {"odd step bytes", kMarkerQCD, ByteString({0x42, 0x48, 0x00, 0x01}), -1, 0,
       "Malformed QCD/QCC marker segment encountered. The final 1 bytes were not consumed!"},
      {"no values", kMarkerQCD, ByteString({0x42}), -1, 0, kTooSmall},
      {"empty", kMarkerQCD, "", -1, 0, kTooSmall},
      {"QCC", kMarkerQCC, ByteString({1, 0x22, 0x48, 0x00}), 3, 0, nullptr, true,
       [](ParamsStructure& s) { EXPECT_EQ(IntOf(Qcd(s, 3, 1), Qguard), 1); }},
      {"QCC of a missing component", kMarkerQCC, ByteString({5, 0x22, 0x48, 0x00}), -1, 0, nullptr,
       false, nullptr},
      {"second tile-part", kMarkerQCD, ByteString({0x22, 0x48, 0x00}), 0, 1, nullptr, false,
       nullptr},
  };
  // Not being taken is different from an error: a QCC for a component the image lacks, or a QCD in
  // a tile's second tile-part, is turned down without a message.
  kqtest::RunSegmentCases(cases, kqtest::SizBody({}));
}

TEST(J2kParamsQcd, ReversibleFinalizeDerivesRanges) {
  struct Case {
    const char* name;
    // Each entry is a precision less one, so 7 means 8 bits. The expected ranges are the precision
    // plus 2, 3 and 4: 8 bits give 10, 11 and 12, and 2 bits give 4, 5 and 6.
    std::vector<uint8_t> ssiz;
    int ll, hl, hh;
  };
  const Case cases[] = {
      {"three components of 8 bits", {7, 7, 7}, 10, 11, 12},
      {"one component of 2 bits", {1}, 4, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::SizFields fields;
    fields.ssiz = c.ssiz;
    ParamsStructure s(kqtest::SizBody(fields));
    ASSERT_TRUE(s.Dispatch(kMarkerCOD, ByteString({0, 0, 0, 1, 0, 5, 4, 4, 0, 1})));
    j2k_params* qcd = Qcd(s);
    qcd->set(Qguard, 0, 0, 1);
    // Coding parameters come first, because the ranges depend on the number of levels and the
    // kernel.
    s.cluster(kCodCluster)->finalize();
    qcd->finalize();
    EXPECT_FALSE(BoolOf(qcd, Qderived));
    EXPECT_EQ(IntOf(qcd, Qabs_ranges, 0), c.ll);
    for (int level = 0; level < 5; ++level) {
      // Record 0 is the lowest band and each level adds three, the diagonal one last, so five
      // levels fill records 1 to 15.
      EXPECT_EQ(IntOf(qcd, Qabs_ranges, 3 * level + 1), c.hl);
      EXPECT_EQ(IntOf(qcd, Qabs_ranges, 3 * level + 2), c.hl);
      EXPECT_EQ(IntOf(qcd, Qabs_ranges, 3 * level + 3), c.hh);
    }
    int range = 0;
    // The last argument shuts out values that finalize() worked out itself, so the range just read
    // above is no longer found.
    EXPECT_FALSE(qcd->get(Qabs_ranges, 0, 0, range, true, true, false)) << "marked derived";
  }
}

TEST(J2kParamsQcd, IrreversibleFinalizeKeepsExplicitStepsRepresentable) {
  ParamsStructure s(kqtest::SizBody({}));
  ASSERT_TRUE(s.Dispatch(kMarkerCOD, ByteString({0, 0, 0, 1, 0, 1, 4, 4, 0, 0})));
  j2k_params* qcd = Qcd(s);
  // One level has 3 × 1 + 1 = 4 bands. The value 0.3 does not fit an 11-bit mantissa, so
  // finalising has to move it to about 0.30005.
  for (int r = 0; r < 4; ++r) qcd->set(Qabs_steps, r, 0, 0.3);
  s.cluster(kCodCluster)->finalize();
  qcd->finalize();
  EXPECT_FALSE(BoolOf(qcd, Qderived));
  EXPECT_EQ(IntOf(qcd, Qguard), 1);
  // 0.3 = 1.2 / 4: mantissa round(0.2 × 2048) = 410.
  EXPECT_EQ(RealOf(qcd, Qabs_steps, 3), float(std::ldexp(1 + 410 / 2048.0, -2)));

  // One step alone, with nothing said of derivation, is derived.
  ParamsStructure one(kqtest::SizBody({}));
  ASSERT_TRUE(one.Dispatch(kMarkerCOD, ByteString({0, 0, 0, 1, 0, 1, 4, 4, 0, 0})));
  // 0.125 is exactly 2^-3, so rounding leaves it alone and the check can ask for equality.
  Qcd(one)->set(Qabs_steps, 0, 0, 0.125);
  one.cluster(kCodCluster)->finalize();
  Qcd(one)->finalize();
  EXPECT_TRUE(BoolOf(Qcd(one), Qderived));
  EXPECT_EQ(RealOf(Qcd(one), Qabs_steps, 0), 0.125f);
}

TEST(J2kParamsQcd, StepsToExponentAndMantissa) {
  struct Case {
    double step;
    int exponent, mantissa;
  };
  // 0.75 is 1.5 / 2, so the mantissa is 0.5 × 2048 = 1024. Steps out of range are clamped: 2^-40
  // to exponent 31, and 4.0 to the largest value, just under 2. The last step rounds up to
  // mantissa 2048, which carries into the exponent and leaves exactly 2^-3.
  const Case cases[] = {
      {1.0, 0, 0},
      {0.75, 1, 1024},
      {std::ldexp(1.0, -40), 31, 0},
      {4.0, 0, 2047},
      {0.125 * (1 - 1e-6), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // Neither output can validly be -1, so one left unwritten is noticed.
    int exponent = -1;
    int mantissa = -1;
    step_to_exponent_mantissa(float(c.step), exponent, mantissa);
    EXPECT_EQ(exponent, c.exponent);
    EXPECT_EQ(mantissa, c.mantissa);
  }
  int exponent = 0;
  int mantissa = 0;
  EXPECT_EQ(kqtest::CoreErrorOf([&] { step_to_exponent_mantissa(0.0f, exponent, mantissa); }),
            "Absolute quantization step sizes must be strictly positive.");
}

TEST(J2kParamsQcd, CopyTransposesTheDetailBands) {
  ParamsStructure source(kqtest::SizBody({}));
  ASSERT_TRUE(source.Dispatch(kMarkerQCD, ByteString({0x20, 0x48, 0x50, 0x58, 0x60})));
  ParamsStructure target(kqtest::SizBody({}));
  // The first true asks for the transposition. It swaps the horizontal and vertical detail bands,
  // so 9, 10, 11, 12 arrives as 9, 11, 10, 12; the lowest and diagonal bands keep their places.
  Qcd(target)->copy_attributes(Qcd(source), 0, 0, true, false, false);
  EXPECT_EQ(IntOf(Qcd(target), Qguard), 1);
  EXPECT_EQ(IntOf(Qcd(target), Qabs_ranges, 0), 9);
  EXPECT_EQ(IntOf(Qcd(target), Qabs_ranges, 1), 11);
  EXPECT_EQ(IntOf(Qcd(target), Qabs_ranges, 2), 10);
  EXPECT_EQ(IntOf(Qcd(target), Qabs_ranges, 3), 12);
}

}  // namespace
