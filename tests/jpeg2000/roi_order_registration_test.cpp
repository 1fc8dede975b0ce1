// RGN, POC, CRG and ORG parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/params/crg_params.h"
#include "jpeg2000/params/org_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/rgn_params.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace {

using kqtest::ByteString;
using kqtest::IntOf;
using kqtest::ParamsStructure;
using kqtest::RealOf;
using kqtest::SegmentCase;

// Finds the object holding the values of one tile, component and instance in the named cluster. An
// index of -1 stands for no particular tile or component, which is where main header values end
// up: the CRG case parses with tile -1 and reads with the defaults.
j2k_params* Object(ParamsStructure& s, const char* cluster, int tile = -1, int component = -1,
                   int instance = 0) {
  return s.cluster(cluster)->access_relation(tile, component, instance, true);
}

TEST(J2kParamsRoiOrderRegistration, SegmentBodies) {
  // The two numbers after each body are the tile, -1 for the main header, and the tile-part. A row
  // with a message expects the parse to fail with that text; the others say whether the segment is
  // taken and may check what was stored. The first body, {1, 0, 5}, reads as component 1, style 0,
  // shift 5.
  const std::vector<SegmentCase> cases = {
      {"RGN", kMarkerRGN, ByteString({1, 0, 5}), 2, 0, nullptr, true,
       [](ParamsStructure& s) { EXPECT_EQ(IntOf(Object(s, kRgnCluster, 2, 1), Rshift), 5); }},
      {"RGN with Srgn 1", kMarkerRGN, ByteString({1, 1, 5}), -1, 0,
       "Encountered non-Part1 RGN marker segment!"},
      {"RGN with a trailing byte", kMarkerRGN, ByteString({1, 0, 5, 0}), -1, 0,
       "Malformed RGN marker segment encountered. The final 1 bytes were not consumed!"},
      {"RGN cut short", kMarkerRGN, ByteString({1, 0}), -1, 0,
       "Malformed RGN marker segment encountered. Marker segment is too small."},
      {"POC of two records", kMarkerPOC, ByteString({0, 0, 0, 1, 3, 3, 1, 1, 0, 0, 2, 4, 0, 4}), 1,
       0, nullptr, true,
       [](ParamsStructure& s) {
         // A record takes seven bytes here, so the second is 1, 0, 0 2, 4, 0, 4, where the layer
         // end is the only field of two bytes. A component end of 0 stands for 256, which one byte
         // cannot hold, so the six fields are 1, 0, 2, 4, 256 and 4.
         j2k_params* poc = Object(s, kPocCluster, 1);
         EXPECT_EQ(IntOf(poc, Porder, 1, 0), 1);
         EXPECT_EQ(IntOf(poc, Porder, 1, 4), 256) << "CEpoc 0 in one byte";
         EXPECT_EQ(IntOf(poc, Porder, 1, 5), 4);
       }},
      {"POC of 6 bytes", kMarkerPOC, ByteString({0, 0, 0, 1, 3, 3}), -1, 0,
       "Malformed POC marker segment encountered. Marker segment is too small."},
      {"POC of 8 bytes", kMarkerPOC, ByteString({0, 0, 0, 1, 3, 3, 1, 0}), -1, 0,
       "Malformed POC marker segment encountered. The final 1 bytes were not consumed!"},
      {"POC with order 5", kMarkerPOC, ByteString({0, 0, 0, 1, 3, 3, 5}), -1, 0,
       "Attempting to set a code-stream attribute field using an integer value which does not "
       "match any of the defined translation values for the field!\nThe attribute name is "
       "\"Porder\"."},
      {"CRG", kMarkerCRG, ByteString({0x80, 0x00, 0x40, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}), -1, 0,
       nullptr, true,
       [](ParamsStructure& s) {
         // The segment gives the horizontal offset first, but field 0 is the vertical one.
         // Component 0 has 0x8000 and then 0x4000, in units of 1/65536, so field 0 is 0.25 and
         // field 1 is 0.5.
         j2k_params* crg = Object(s, kCrgCluster);
         EXPECT_EQ(RealOf(crg, CRGoffset, 0, 0), 0.25f);
         EXPECT_EQ(RealOf(crg, CRGoffset, 0, 1), 0.5f);
         EXPECT_EQ(RealOf(crg, CRGoffset, 1, 0), 0.0f);
         // 0xFFFF is the largest offset a segment can carry, so offsets stay below 1. A float
         // holds 65535 / 65536 exactly, which permits the exact comparison.
         EXPECT_EQ(RealOf(crg, CRGoffset, 2, 1), 65535 / 65536.0f);
       }},
      {"CRG in a tile header", kMarkerCRG, std::string(12, '\0'), 0, 0, nullptr, false, nullptr},
      {"CRG cut short", kMarkerCRG, std::string(11, '\0'), -1, 0,
       "Malformed CRG marker segment encountered. Marker segment is too small."},
  };
  kqtest::RunSegmentCases(cases, kqtest::SizBody({}));
}

TEST(J2kParamsRoiOrderRegistration, PocComponentFieldsFollowTheImage) {
  kqtest::SizFields many;
  // More than 256 components make the two component fields two bytes wide, so a record grows from
  // seven bytes to nine.
  many.ssiz.assign(300, 7);
  ParamsStructure s(kqtest::SizBody(many));
  // The bytes split as 0, 1 0, 0 1, 3, 0 0, 2. The component start is therefore 0x0100 = 256.
  ASSERT_TRUE(s.Dispatch(kMarkerPOC, ByteString({0, 1, 0, 0, 1, 3, 0, 0, 2}), 0));
  EXPECT_EQ(IntOf(Object(s, kPocCluster, 0), Porder, 0, 1), 256);
  EXPECT_EQ(IntOf(Object(s, kPocCluster, 0), Porder, 0, 4), 0) << "CEpoc 0 in two bytes stays 0";
  // A second POC for the same tile, from tile-part 1, neither overwrites nor extends the first:
  // its resolution start of 1 is found in instance 1.
  ASSERT_TRUE(s.Dispatch(kMarkerPOC, ByteString({1, 0, 0, 0, 1, 3, 0, 1, 2}), 0, 1));
  EXPECT_EQ(IntOf(Object(s, kPocCluster, 0, -1, 1), Porder, 0, 0), 1) << "the next instance";
}

TEST(J2kParamsRoiOrderRegistration, RgnFinalizeWarnsAboveShift37) {
  for (int shift : {37, 38}) {
    SCOPED_TRACE(shift);
    ParamsStructure s(kqtest::SizBody({}));
    ASSERT_TRUE(s.Dispatch(kMarkerRGN, ByteString({0, 0, shift})));
    j2k_params* rgn = Object(s, kRgnCluster, -1, 0);
    // 37 is the last shift accepted in silence, so the pair of values pins down the limit exactly.
    const std::vector<std::string> warnings = kqtest::WarningsOf([&] { rgn->finalize(); });
    // The segment carries no level count, and both shifts must give 4, so the warning does not cut
    // finalize() short.
    EXPECT_EQ(IntOf(rgn, Rlevels), 4);
    if (shift == 37) {
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{
                              "Up-shift values in the RGN marker segment should not need to "
                              "exceed 37 under any circumstances.  The use of a larger value, 38 "
                              "in this case, may cause problems."});
    }
  }
}

TEST(J2kParamsRoiOrderRegistration, OrgTakesNoSegment) {
  ParamsStructure s(kqtest::SizBody({}));
  int component = 0;
  const uint8_t body[4] = {0, 0, 0, 0};
  // Tries the 64 codes from 0xFF30 to 0xFF6F, which include those of the RGN, POC and CRG segments
  // used above.
  for (uint16_t code = 0xFF30; code < 0xFF70; ++code) {
    EXPECT_FALSE(s.cluster(kOrgCluster)->accepts_marker_segment(code, 4, body, component));
  }
}

TEST(J2kParamsRoiOrderRegistration, CopiesMoveComponentsAndOffsets) {
  ParamsStructure source(kqtest::SizBody({}));
  ASSERT_TRUE(source.Dispatch(kMarkerRGN, ByteString({2, 0, 9}), 1));
  ASSERT_TRUE(source.Dispatch(kMarkerPOC, ByteString({0, 0, 0, 1, 3, 2, 1, 1, 2, 0, 2, 4, 3, 4})));
  ASSERT_TRUE(source.Dispatch(
      kMarkerCRG, ByteString({0x80, 0x00, 0x40, 0x00, 0x20, 0, 0x10, 0, 0x08, 0, 0x04, 0})));
  source.cluster(kOrgCluster)->set(ORGtparts, 0, 0, 5);
  source.cluster(kOrgCluster)->set(ORGgen_tlm, 0, 0, 3);
  ParamsStructure target(kqtest::SizBody({}));

  j2k_params* rgn = target.cluster(kRgnCluster)->access_relation(1, 0, 0, false);
  // Skipping two components renumbers the source: its component 2 becomes component 0 of the
  // target, hence the different indices in the two lookups.
  rgn->copy_attributes(Object(source, kRgnCluster, 1, 2), 2, 0, false, false, false);
  EXPECT_EQ(IntOf(rgn, Rshift), 9);

  j2k_params* poc = Object(target, kPocCluster);
  poc->copy_attributes(Object(source, kPocCluster), 2, 0, false, false, false);
  // Record 0 spans components 0 and 1, both skipped. Its component end cannot become 0, which
  // would read as 256, so it is 1 and a layer end of 0 makes the record empty.
  EXPECT_EQ(IntOf(poc, Porder, 0, 4), 1) << "covers nothing";
  EXPECT_EQ(IntOf(poc, Porder, 0, 2), 0);
  // Record 1 spans component 2 alone, with start 2 and end 3; less the two skipped ones that is
  // start 0 and end 1.
  EXPECT_EQ(IntOf(poc, Porder, 1, 1), 0);
  EXPECT_EQ(IntOf(poc, Porder, 1, 4), 1);

  j2k_params* crg = Object(target, kCrgCluster);
  crg->copy_attributes(Object(source, kCrgCluster), 1, 0, true, false, false);
  // Component 1 has 0x2000 across and 0x1000 down, or 0.125 and 0.0625. The transposition moves
  // the horizontal offset into field 0.
  EXPECT_EQ(RealOf(crg, CRGoffset, 0, 0), 0.125f) << "component 1, exchanged";
  EXPECT_EQ(RealOf(crg, CRGoffset, 0, 1), 0.0625f);

  j2k_params* org = Object(target, kOrgCluster);
  org->copy_attributes(Object(source, kOrgCluster), 0, 0, false, false, false);
  EXPECT_EQ(IntOf(org, ORGtparts), 5);
  // The result of get() tells whether a value is present; it must be false here although the
  // source holds 3.
  int tlm = 0;
  EXPECT_FALSE(org->get(ORGgen_tlm, 0, 0, tlm)) << "not copied";
}

}  // namespace
