// Geometry of the coding partitions: subband regions, partition index
// ranges and their checks, and the quantisation of each subband.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "jpeg2000/codestream/coding_partition.h"
#include "jpeg2000/codestream/resolution_partition.h"
#include "jpeg2000/codestream/subband_quantisation.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace {

// Takes y before x and height before width, the order in which RegionDims stores them.
RegionDims Region(int32_t y, int32_t x, int32_t height, int32_t width) {
  return {{y, x}, {height, width}};
}

void ExpectRegion(const RegionDims& got, const RegionDims& want) {
  EXPECT_EQ(got.pos.y, want.pos.y);
  EXPECT_EQ(got.pos.x, want.pos.x);
  EXPECT_EQ(got.size.y, want.size.y);
  EXPECT_EQ(got.size.x, want.size.x);
}

// Low bands keep the even positions and high bands the odd ones, by canvas position and not by
// offset in the region. A bound n becomes n / 2 for low and (n - 1) / 2 for high, both rounded up.
// For the single row 5 the low band runs from 3 to 3 and is empty, while for column 5 the high
// band runs from 2 to 3 and holds one sample.
TEST(J2kGeometry, SubbandRegions) {
  struct Case {
    const char* name;
    RegionDims parent;
    bool high_y, high_x;
    // Counted in parent samples and added on both sides before halving: rows 8 to 12 widened by 2
    // become 6 to 14, so the low band runs from 3 to 7.
    RegionCoords extension;
    RegionDims band;
  };
  // Rows -3..1 hold even rows -2, 0 (low 2 samples from -1) and odd rows
  // -3, -1, 1 (high 3 samples from -2); columns 3..6 hold 4, 6 and 3, 5.
  const Case cases[] = {
      {"low, negative and odd", Region(-3, 3, 5, 4), false, false, {}, Region(-1, 2, 2, 2)},
      {"high, negative and odd", Region(-3, 3, 5, 4), true, true, {}, Region(-2, 1, 3, 2)},
      {"HL", Region(0, 0, 7, 7), false, true, {}, Region(0, 0, 4, 3)},
      {"one sample at an odd position", Region(5, 5, 1, 1), false, true, {}, Region(3, 2, 0, 1)},
      {"empty parent", Region(4, 4, 0, 0), true, false, {}, Region(2, 2, 0, 0)},
      {"widened by the synthesis support",
       Region(8, 8, 4, 4),
       false,
       true,
       {2, 1},
       Region(3, 3, 4, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRegion(subband_region(c.parent, c.high_y, c.high_x, c.extension), c.band);
  }
}

// The first index rounds down and the end index rounds up, after the partition's origin is
// subtracted. With origin 1 and cells of 4, rows 0 to 9 become -1 to 8, hence indices -1 to 2 and
// a count of 3.
TEST(J2kGeometry, PartitionIndexRanges) {
  struct Case {
    const char* name;
    RegionDims region, partition, range;
  };
  // Rows -5 to -3 need true rounding down to reach index -2; division that truncates would give
  // -1. An empty side gets a count of 0 even inside a cell, where plain rounding of 7 to 7 would
  // give 1. The last region ends at 0x7FFFFFFF, the largest 32-bit position.
  const Case cases[] = {
      {"origin 0", Region(0, 0, 9, 8), Region(0, 0, 4, 4), Region(0, 0, 3, 2)},
      {"origin 1", Region(0, 0, 9, 8), Region(1, 1, 4, 4), Region(-1, -1, 3, 3)},
      {"negative positions", Region(-5, -4, 2, 4), Region(0, 0, 4, 4), Region(-2, -1, 2, 1)},
      {"empty region", Region(7, 7, 0, 3), Region(0, 0, 4, 4), Region(1, 1, 0, 2)},
      {"the largest precinct", Region(0, 0, 3, 2), Region(0, 0, 32768, 32768), Region(0, 0, 1, 1)},
      {"canvas ends without wrapping", Region(0x7FFFFFF0, 0, 15, 1), Region(0, 0, 1, 1),
       Region(0x7FFFFFF0, 0, 15, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRegion(partition_index_range(c.region, c.partition), c.range);
  }
}

TEST(J2kGeometry, PartitionChecksAndLogarithms) {
  const std::string kOrigin =
      "Coding partitions (code-blocks and precinct partitions) must have origin coordinates "
      "equal to 1 or 0 only!";
  const std::string kPower =
      "Coding partitions (namely, code-block and precinct partitions) must have exact power-of-2 "
      "dimensions!";
  struct Case {
    RegionDims partition;
    std::string error;
  };
  // Origins 2 and -1 fall either side of the legal 0 and 1. A size of 0 has to be refused as well,
  // though a bare n & (n - 1) test would take it for a power of two.
  const Case cases[] = {
      {Region(2, 0, 64, 64), kOrigin},
      {Region(0, -1, 64, 64), kOrigin},
      {Region(0, 0, 48, 64), kPower},
      {Region(0, 0, 64, 0), kPower},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kqtest::CoreErrorOf([&] { check_coding_partition(c.partition); }), c.error);
  }
  // Legal partitions return without a core error; 1 x 1 counts as a power of two.
  check_coding_partition(Region(1, 0, 64, 32));
  check_coding_partition(Region(0, 0, 1, 1));
  // Gives the smallest exponent whose power of two reaches the value, so 3 needs 2. Zero is
  // answered with 0.
  EXPECT_EQ(log2_ceiling(0), 0);
  EXPECT_EQ(log2_ceiling(1), 0);
  EXPECT_EQ(log2_ceiling(2), 1);
  EXPECT_EQ(log2_ceiling(3), 2);
  EXPECT_EQ(log2_ceiling(32768), 15);
}

// Fetches a cluster's parameter object from `s`. Callers keep `s` alive for as long as they use
// the pointer.
j2k_params* Object(kqtest::ParamsStructure& s, const char* cluster) {
  return s.cluster(cluster)->access_relation(-1, 0, 0, true);
}

TEST(J2kGeometry, SubbandQuantisation) {
  // Derived: one LL step 2^-8 with guard 2; every other subband keeps its
  // mantissa and moves its exponent with the level difference.
  kqtest::ParamsStructure derived(kqtest::SizBody({}));
  // 0x41 holds 2 guard bits in its top three bits and the derived style below them. 0x4000 holds
  // exponent 8 in its top five bits and a zero mantissa.
  ASSERT_TRUE(derived.Dispatch(kMarkerQCD, kqtest::ByteString({0x41, 0x40, 0x00})));
  j2k_params* qcd = Object(derived, kQcdCluster);
  struct Case {
    int band, dwt_level;
    float delta;
    int epsilon;
  };
  // The exponent is 8 less the levels between the subband and the deepest one: at level 1 of 3 it
  // is 8 - 2 = 6, and the step grows to 2^-6.
  const Case cases[] = {
      {0, 3, std::ldexp(1.0f, -8), 8},
      {1, 3, std::ldexp(1.0f, -8), 8},
      {3, 2, std::ldexp(1.0f, -7), 7},
      {2, 1, std::ldexp(1.0f, -6), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band + 4 * c.dwt_level);
    const subband_quantisation q = quantise_subband(qcd, nullptr, 3, c.band, c.dwt_level, false, 8);
    EXPECT_EQ(q.delta, c.delta);
    EXPECT_EQ(q.epsilon, c.epsilon);
    // Guard bits plus exponent less one, so an epsilon of 8 gives 9 bit-planes. With no RGN object
    // the ROI figure adds nothing.
    EXPECT_EQ(q.k_max, 2 + c.epsilon - 1);
    EXPECT_EQ(q.k_max_plus_roi, q.k_max);
  }

  // Reversible ranges with an ROI shift of 5 on component 0.
  kqtest::ParamsStructure reversible(kqtest::SizBody({}));
  // One guard bit and no quantisation, then an exponent in the top five bits of each byte: 9 for
  // LL, 10 for HL and LH, 11 for HH.
  ASSERT_TRUE(reversible.Dispatch(kMarkerQCD, kqtest::ByteString({0x20, 0x48, 0x50, 0x50, 0x58})));
  ASSERT_TRUE(reversible.Dispatch(kMarkerRGN, kqtest::ByteString({0, 0, 5})));
  const subband_quantisation hh = quantise_subband(
      Object(reversible, kQcdCluster), Object(reversible, kRgnCluster), 1, 3, 1, true, 8);
  EXPECT_EQ(hh.epsilon, 11);
  // 1 guard bit + 11 - 1 = 11, and the ROI shift of 5 raises the total to 16.
  EXPECT_EQ(hh.k_max, 11);
  EXPECT_EQ(hh.k_max_plus_roi, 16);
  // A reversible subband has no coded step, so the 8-bit precision sets it: 2^-8.
  EXPECT_EQ(hh.delta, 1.0f / 256);

  // Explicit steps or ranges that stop short of a subband are an error.
  const std::string kUncovered =
      "Quantization parameters (QCD/QCC) do not cover every subband of a tile-component.";
  EXPECT_EQ(kqtest::CoreErrorOf([&] {
              // Four exponents cover LL and the three bands of one level. With two levels, HL at
              // level 1 is the fifth subband and has none.
              quantise_subband(Object(reversible, kQcdCluster), nullptr, 2, 1, 1, true, 8);
            }),
            kUncovered);
  kqtest::ParamsStructure expounded(kqtest::SizBody({}));
  // The expounded style lists a step per subband, and a single step covers LL alone. In the
  // derived style one step would do.
  ASSERT_TRUE(expounded.Dispatch(kMarkerQCD, kqtest::ByteString({0x42, 0x48, 0x00})));
  EXPECT_EQ(kqtest::CoreErrorOf([&] {
              quantise_subband(Object(expounded, kQcdCluster), nullptr, 1, 1, 1, false, 8);
            }),
            kUncovered);
}

}  // namespace

namespace {

// A reversible 2-level tile-component of 600 × 500 samples with 64 × 64
// blocks and precincts of `precinct_bytes` (lowest resolution first).
std::vector<resolution_state> BuildResolutions(const std::vector<uint8_t>& precinct_bytes,
                                               RegionCoords origin = {}) {
  kqtest::ParamsStructure s(kqtest::SizBody({}));
  // Precincts in use, one layer, 2 levels, block exponents of 4 + 2 = 6 for 64 samples, and the
  // reversible transform. The precinct bytes follow, one per resolution, with the height exponent
  // in the high half and the width in the low half: 0x77 is 128 x 128.
  std::vector<uint8_t> cod = {1, 0, 0, 1, 0, 2, 4, 4, 0, 1};
  cod.insert(cod.end(), precinct_bytes.begin(), precinct_bytes.end());
  EXPECT_TRUE(s.Dispatch(kMarkerCOD, std::string(cod.begin(), cod.end())));
  EXPECT_TRUE(
      s.Dispatch(kMarkerQCD, kqtest::ByteString({0x20, 0x48, 0x50, 0x50, 0x58, 0x58, 0x58, 0x60})));
  // These fields repeat what the COD segment says, since build_resolutions() is given both. Change
  // the two together.
  tile_component_coding coding;
  coding.levels = 2;
  coding.reversible = true;
  coding.use_precincts = true;
  coding.block_size = {64, 64};
  coding.coding_origin = origin;
  coding.precision = 8;
  // Two levels make three resolutions. The array belongs to this function, and build_resolutions()
  // fills it through the pointer.
  std::vector<resolution_state> resolutions(3);
  build_resolutions(coding, s.cluster(kCodCluster)->access_relation(-1, 0, 0, true),
                    s.cluster(kQcdCluster)->access_relation(-1, 0, 0, true), nullptr,
                    Region(0, 0, 600, 500), resolutions.data());
  return resolutions;
}

TEST(J2kGeometry, ResolutionsAndTheirPartitions) {
  const std::vector<resolution_state> r = BuildResolutions({0x77, 0x77, 0x88});
  struct Case {
    int level, band;
    RegionDims region, blocks;
    int per_precinct;
    int epsilon;
  };
  const Case cases[] = {
      // Level 2 halves its 256-sample precincts into 128-sample band cells
      // of 64-sample blocks, two per precinct.
      {2, 1, Region(0, 0, 300, 250), Region(0, 0, 5, 4), 2, 11},
      {2, 3, Region(0, 0, 300, 250), Region(0, 0, 5, 4), 2, 12},
      // Level 1: 128-sample precincts hold one block per band.
      {1, 2, Region(0, 0, 150, 125), Region(0, 0, 3, 2), 1, 10},
      // Level 0 keeps the full block size: two per 128-sample precinct.
      {0, 0, Region(0, 0, 150, 125), Region(0, 0, 3, 2), 2, 9},
  };
  for (const Case& c : cases) {
    // Band numbers stay below 4, so the sum names one level and band.
    SCOPED_TRACE(c.level * 4 + c.band);
    const subband_state& band = r[size_t(c.level)].bands[c.band];
    ExpectRegion(band.region, c.region);
    ExpectRegion(band.block_indices, c.blocks);
    EXPECT_EQ(band.blocks_per_precinct.y, c.per_precinct);
    EXPECT_EQ(band.block_partition.size.y, 64);
    EXPECT_EQ(band.quantisation.epsilon, c.epsilon);
  }
  // Precincts are counted on the resolution itself, not on its bands: 600 x 500 in cells of 256
  // gives 3 x 2, 300 x 250 in cells of 128 gives 3 x 2, and 150 x 125 gives 2 x 1.
  ExpectRegion(r[2].precinct_indices, Region(0, 0, 3, 2));
  ExpectRegion(r[1].precinct_indices, Region(0, 0, 3, 2));
  ExpectRegion(r[0].precinct_indices, Region(0, 0, 2, 1));
  // Decomposition levels count down from the full image, so the highest resolution comes from
  // level 1 and the lowest from level 2.
  EXPECT_EQ(r[2].dwt_level, 1);
  EXPECT_EQ(r[0].dwt_level, 2);
  // Three bands of 2 × 2 blocks and their roots; a 2 × 2 LL tree at level 0.
  EXPECT_EQ(r[2].largest_tag_tree_nodes, 15u);
  EXPECT_EQ(r[0].largest_tag_tree_nodes, 5u);
}

TEST(J2kGeometry, PrecinctEdgeCases) {
  // Origin 1 shifts the cells by one sample; the high bands' block cells
  // start at 0 in band coordinates.
  const std::vector<resolution_state> shifted = BuildResolutions({0x77, 0x77, 0x88}, {1, 1});
  // Cells start at 1, so row 0 falls in cell -1. The last rows reach cell 2, which makes four
  // cells down and, for 500 columns, three across.
  ExpectRegion(shifted[2].precinct_indices, Region(-1, -1, 4, 3));
  // Band 1 is low vertically and high horizontally, so it keeps the origin of 1 in y and drops to
  // 0 in x.
  EXPECT_EQ(shifted[2].bands[1].block_partition.pos.y, 1);
  EXPECT_EQ(shifted[2].bands[1].block_partition.pos.x, 0);
  // A 1 × 1 precinct is legal at level 0, with 1-sample blocks.
  const std::vector<resolution_state> tiny = BuildResolutions({0x00, 0x77, 0x77});
  // The 64-sample block is cut down to the precinct, leaving one block and one precinct per
  // sample.
  EXPECT_EQ(tiny[0].bands[0].block_partition.size.y, 1);
  ExpectRegion(tiny[0].precinct_indices, Region(0, 0, 150, 125));
  // Above level 0 it leaves no room for a block.
  EXPECT_EQ(kqtest::CoreErrorOf([] {
              // The second byte belongs to resolution 1, where precincts are halved to fit the
              // bands, and a single sample cannot be halved.
              BuildResolutions({0x77, 0x00, 0x77});
            }),
            "Precinct partition dimensions must be >= 2 in all but the lowest resolution level!");
}

}  // namespace
