// Writing marker segments where the independent encoder writes none: a
// flipped copy's canvas shift, CRG, references that make a segment
// unnecessary, and the checks that refuse what cannot be written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/crg_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace {

using kqtest::ByteString;
using kqtest::IntOf;
using kqtest::ParamsStructure;

// The sixth byte gives five decomposition levels and the last one selects the reversible path; the
// shift test and several refusals below depend on these two values.
const std::string kCod = ByteString({0, 0, 0, 1, 0, 5, 4, 4, 0, 1});

TEST(J2kParamsEmit, FlippedCopyShiftsTheCanvasByAPrecinctPeriod) {
  ParamsStructure source(kqtest::SizBody({}));
  ParamsStructure target(kqtest::SizBody({}));
  // The target needs its COD before the SIZ is written, since the number of levels decides how far
  // the canvas is shifted.
  ASSERT_TRUE(target.Dispatch(kMarkerCOD, kCod));
  target.siz->copy_attributes(source.siz, 0, 0, false, false, true);
  // The flip maps a range [a, b) to [1 - b, 1 - a). A width of 200 therefore starts at 1 - 200 =
  // -199, and a tile of 256 at 1 - 256 = -255.
  EXPECT_EQ(IntOf(target.siz, Sorigin, 0, 1), -199);
  EXPECT_EQ(IntOf(target.siz, Stile_origin, 0, 1), -255);
  EXPECT_EQ(IntOf(target.siz, Stiles, 0, 1), 256);

  kqtest::ByteCollector out;
  // Marker and length take 4 bytes, the fixed fields 36 and three components 9, together 49.
  ASSERT_EQ(target.siz->emit_marker_segment(&out, nullptr, 0), 49);
  siz_params written;
  // Parsing takes the body alone, so the marker and the length, two bytes each, are skipped.
  ASSERT_TRUE(written.parse_marker_segment(kMarkerSIZ, int(out.data.size() - 4),
                                           reinterpret_cast<const uint8_t*>(out.data.data() + 4),
                                           0));
  // Five levels without precincts repeat every 2^20 samples.
  EXPECT_EQ(IntOf(&written, Sorigin, 0, 1), (1 << 20) - 199);
  // The end of the flipped range was 1 and moves by the same period as the origin, so the image
  // keeps its width of 200.
  EXPECT_EQ(IntOf(&written, Ssize, 0, 1), (1 << 20) + 1);
  EXPECT_EQ(IntOf(&written, Stile_origin, 0, 1), (1 << 20) - 255);
  EXPECT_EQ(IntOf(&written, Sorigin, 0, 0), 0) << "the other direction is as it was";
}

TEST(J2kParamsEmit, CrgWritesBackAndReferencesSuppressRepeats) {
  ParamsStructure s(kqtest::SizBody({}));
  const std::string crg = ByteString({0x80, 0, 0x40, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78});
  ASSERT_TRUE(s.Dispatch(kMarkerCRG, crg));
  kqtest::ByteCollector out;
  // Twelve body bytes, four per component, plus marker and length give 16. The length field says
  // 14 because it counts itself but not the marker.
  EXPECT_EQ(s.cluster(kCrgCluster)->emit_marker_segment(&out, nullptr, 0), 16);
  EXPECT_EQ(out.data, ByteString({0xFF, 0x63, 0, 14}) + crg);

  // A tile's RGN and POC equal to the governing ones need no segment.
  ASSERT_TRUE(s.Dispatch(kMarkerRGN, ByteString({1, 0, 7})));
  ASSERT_TRUE(s.Dispatch(kMarkerRGN, ByteString({1, 0, 7}), 2));
  j2k_params* rgn = s.cluster(kRgnCluster);
  // A null output asks for the length alone. With an equal reference the answer is 0, meaning
  // nothing to write; without a reference it is 4 + 3 = 7.
  EXPECT_EQ(
      rgn->access_unique(2, 1, 0)->emit_marker_segment(nullptr, rgn->access_unique(-1, 1, 0), 0),
      0);
  EXPECT_EQ(rgn->access_unique(2, 1, 0)->emit_marker_segment(nullptr, nullptr, 0), 7);

  const std::string poc = ByteString({0, 0, 0, 1, 3, 3, 1});
  ASSERT_TRUE(s.Dispatch(kMarkerPOC, poc, 0));
  ASSERT_TRUE(s.Dispatch(kMarkerPOC, poc, 1));
  j2k_params* tile0 = s.cluster(kPocCluster)->access_unique(0, -1, 0);
  j2k_params* tile1 = s.cluster(kPocCluster)->access_unique(1, -1, 0);
  EXPECT_EQ(tile1->emit_marker_segment(nullptr, tile0, 0), 0);
  // Changing the order in the single record makes the tile differ from its reference, so the
  // segment is due again: 4 bytes plus a record of 7 give 11.
  tile1->set(Porder, 0, 5, 2);
  EXPECT_EQ(tile1->emit_marker_segment(nullptr, tile0, 0), 11);
  EXPECT_EQ(tile1->emit_marker_segment(nullptr, tile0, 1), 0) << "instance 0 is tile-part 0";
}

// A row runs on a structure of its own and has to end in the exact error text. Most rows pass a
// null output, so these checks already apply when just the length is asked for.
TEST(J2kParamsEmit, ValuesThatCannotBeWrittenAreRefused) {
  struct Case {
    const char* name;
    std::function<void(ParamsStructure&)> action;
    const char* error;
  };
  auto cod = [](ParamsStructure& s) { return s.cluster(kCodCluster); };
  auto qcd = [](ParamsStructure& s) { return s.cluster(kQcdCluster); };
  const Case cases[] = {
      {"COD before any value",
       [cod](ParamsStructure& s) { cod(s)->emit_marker_segment(nullptr, nullptr, 0); },
       "Unable to write COD marker segment yet! Some info missing."},
      {"code-block width 48",
       [cod](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         // 48 lies between 32 and 64, so it has no exponent that the segment could store.
         cod(s)->set(Cblk, 0, 1, 48);
         cod(s)->emit_marker_segment(nullptr, nullptr, 0);
       },
       "Maximum code-block dimensions must be powers of 2!"},
      {"reversible W9X7",
       [cod](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         // The COD just parsed is reversible, and the W9X7 kernel is accepted for irreversible
         // compression alone.
         cod(s)->set(Ckernels, 0, 0, Ckernels_W9X7);
         cod(s)->emit_marker_segment(nullptr, nullptr, 0);
       },
       "You must use the W5X3 kernels for reversible compression and either the W5X3 or the "
       "W9X7 kernels for irreversible compression."},
      {"precincts of 2^16",
       [cod](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         cod(s)->set(Cuse_precincts, 0, 0, true);
         // 65536 is one power above the largest allowed size, 2^15.
         cod(s)->set(Cprecincts, 0, 0, 1 << 16);
         cod(s)->set(Cprecincts, 0, 1, 1 << 16);
         cod(s)->emit_marker_segment(nullptr, nullptr, 0);
       },
       "Precinct dimensions may not exceed 2^15!"},
      {"QCD without COD",
       [qcd](ParamsStructure& s) { qcd(s)->emit_marker_segment(nullptr, nullptr, 0); },
       "Cannot write QCD/QCC marker segment without first completing relevant COD/COC "
       "information!"},
      {"eight guard bits",
       [qcd](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerQCD, ByteString({0x20, 0x48}));
         qcd(s)->set(Qguard, 0, 0, 8);
         qcd(s)->set(Qderived, 0, 0, false);
         // Five levels have 3 * 5 + 1 = 16 subbands, so record 15 is the last one. Setting it
         // directly does not fill the records before it, and the expected error is about these
         // ranges.
         qcd(s)->set(Qabs_ranges, 15, 0, 9);
         qcd(s)->emit_marker_segment(nullptr, nullptr, 0);
       },
       "Insufficient absolute ranging parameters available for writing QCD/QCC marker segment"},
      {"RGN shift 300",
       [](ParamsStructure& s) {
         // The `false` lets the call make the object for component 0, which no marker has created
         // yet.
         j2k_params* rgn = s.cluster(kRgnCluster)->access_relation(-1, 0, 0, false);
         rgn->set(Rshift, 0, 0, 300);
         rgn->emit_marker_segment(nullptr, nullptr, 0);
       },
       "Illegal ROI up-shift, 300. Legal range is from 0 to 255!"},
      {"POC resolution bound 34",
       [](ParamsStructure& s) {
         // The bound is exclusive: 33 covers the resolutions 0 to 32, and 34 is the first value
         // refused. Parsing takes it; the error comes on writing.
         s.Dispatch(kMarkerPOC, ByteString({0, 0, 0, 1, 34, 3, 1}));
         s.cluster(kPocCluster)->emit_marker_segment(nullptr, nullptr, 0);
       },
       "Illegal upper bound (exclusive), 34, for resolution level indices in progression order "
       "change attribute.  Legal range is from the lower bound + 1 to 33."},
      {"CRG offset 1",
       [](ParamsStructure& s) {
         j2k_params* crg = s.cluster(kCrgCluster);
         crg->set(CRGoffset, 0, 0, 1.0);
         crg->set(CRGoffset, 0, 1, 0.5);
         crg->emit_marker_segment(nullptr, nullptr, 0);
         // The call with a null output measures; this one has to turn the offsets into bytes as
         // well.
         kqtest::ByteCollector out;
         crg->emit_marker_segment(&out, nullptr, 0);
       },
       "Illegal component registration offsets, {1.000000,0.500000}.  Legal range is from 0.0 to "
       "1.0 (exclusive)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused action leaves its changed attributes behind, so rows must not share a structure.
    ParamsStructure s(kqtest::SizBody({}));
    EXPECT_EQ(kqtest::CoreErrorOf([&] { c.action(s); }), c.error);
  }
}

}  // namespace
