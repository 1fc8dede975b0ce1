// COD and COC parameters: segment bodies, refusals of values that later
// arithmetic cannot take, finalisation and copy.
#include "jpeg2000/params/cod_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jpeg2000/j2k_test_support.h"

namespace {

using kqtest::BoolOf;
using kqtest::ByteString;
using kqtest::IntOf;
using kqtest::ParamsStructure;
using kqtest::SegmentCase;

// Looks a record up for reading; the last argument is false only where a component's own record is
// wanted for writing. A tile and component without a record of their own get a more general one,
// so asking for (1, 1) can answer with tile index -1.
j2k_params* Cod(ParamsStructure& s, int tile = -1, int component = -1) {
  return s.cluster(kCodCluster)->access_relation(tile, component, 0, true);
}

// Scod, order, layers, mct, then SPcod: levels, xcb, ycb, style, transform.
std::string CodBody(int scod, int levels, int xcb, int ycb, int transform,
                    std::initializer_list<int> precincts = {}) {
  // The fixed bytes are order 0, one layer as the big-endian pair 0, 1, no colour transform and
  // style 0. Block sizes are stored as exponents less two, so an xcb of 4 means 2^(4+2) = 64
  // samples.
  std::string body = ByteString({scod, 0, 0, 1, 0, levels, xcb, ycb, 0, transform});
  // One byte for each resolution, lowest first, hence levels + 1 of them. They belong in the body
  // only when bit 0 of `scod` is set.
  for (int p : precincts) body.push_back(char(p));
  return body;
}

TEST(J2kParamsCod, SegmentBodies) {
  const char kTooSmallCod[] =
      "Malformed COD marker segment encountered. Marker segment is too small.";
  // Used once the body reaches the part that COD and COC share, from the levels onwards. The COD
  // case keeps 7 bytes and so stops after xcb.
  const char kTooSmallCodCoc[] =
      "Malformed COD/COC marker segment encountered. Marker segment is too small.";
  // Both limits count: xcb 5 with ycb 4 is 128 x 64 = 8192 samples and refused, while xcb 8 with
  // ycb 0 is 1024 x 4 = 4096 and just passes.
  const char kBlocks[] =
      "Maximum code-block dimensions must be no less than 4 and the maximum code-block area must "
      "not exceed 4096 samples!";
  // A row with a message expects that refusal. A row with no message and false expects the segment
  // to be declined without an error, as for a second tile-part or a component the image lacks.
  const std::vector<SegmentCase> cases = {
      {"Scod 0x20", kMarkerCOD, CodBody(0x20, 5, 4, 4, 0), -1, 0,
       "Malformed COD marker segment encountered. Invalid \"Scod\" value!"},
      {"Scod 0x18", kMarkerCOD, CodBody(0x18, 5, 4, 4, 0), -1, 0, nullptr, true,
       [](ParamsStructure& s) {
         // 0x18 sets both alignment bits, 0x08 and 0x10, and leaves the precinct bit 0x01 clear.
         EXPECT_TRUE(BoolOf(Cod(s), Calign_blk_last, 0, 0));
         EXPECT_TRUE(BoolOf(Cod(s), Calign_blk_last, 0, 1));
         EXPECT_FALSE(BoolOf(Cod(s), Cuse_precincts));
       }},
      {"ends after the layers", kMarkerCOD, ByteString({0, 0, 0, 1}), -1, 0, kTooSmallCod},
      {"ends inside SPcod", kMarkerCOD, CodBody(0, 5, 4, 4, 0).substr(0, 7), -1, 0,
       kTooSmallCodCoc},
      {"xcb 4 and ycb 3", kMarkerCOD, CodBody(0, 5, 4, 3, 1), -1, 0, nullptr, true,
       [](ParamsStructure& s) {
         // Field 0 is the height and field 1 the width, the reverse of the segment's order: ycb 3
         // gives 2^5 = 32 and xcb 4 gives 2^6 = 64.
         EXPECT_EQ(IntOf(Cod(s), Cblk, 0, 0), 32);
         EXPECT_EQ(IntOf(Cod(s), Cblk, 0, 1), 64);
         EXPECT_TRUE(BoolOf(Cod(s), Creversible));
         EXPECT_EQ(IntOf(Cod(s), Ckernels), Ckernels_W5X3);
       }},
      {"transform 2", kMarkerCOD, CodBody(0, 5, 4, 4, 2), -1, 0, nullptr, true,
       [](ParamsStructure& s) {
         // Transform 2 uses the 5/3 kernels irreversibly, so reversibility cannot be derived from
         // the kernels alone.
         EXPECT_FALSE(BoolOf(Cod(s), Creversible));
         EXPECT_EQ(IntOf(Cod(s), Ckernels), Ckernels_W5X3);
       }},
      {"transform 3", kMarkerCOD, CodBody(0, 5, 4, 4, 3), -1, 0,
       "Illegal DWT kernels choice found in COD/COC marker segment."},
      {"precincts of 2 levels", kMarkerCOD, CodBody(1, 2, 4, 4, 0, {0x77, 0x88, 0x99}), -1, 0,
       nullptr, true,
       [](ParamsStructure& s) {
         // Records count down from full resolution while the bytes count up to it, so the last
         // byte, 0x99, is record 0. Each nibble is a plain exponent with no two added: 2^7 = 128
         // for 0x77.
         EXPECT_EQ(IntOf(Cod(s), Cprecincts, 2, 0), 128);
         EXPECT_EQ(IntOf(Cod(s), Cprecincts, 1, 1), 256);
         EXPECT_EQ(IntOf(Cod(s), Cprecincts, 0, 0), 512);
       }},
      {"one byte too many", kMarkerCOD, CodBody(0, 5, 4, 4, 0) + "x", -1, 0,
       "Malformed COD/COC marker segment encountered. The final 1 bytes were not consumed!"},
      {"33 levels", kMarkerCOD, CodBody(0, 33, 4, 4, 0), -1, 0,
       "Illegal number of DWT levels, 33, detected by coding parameter sub-system; legal "
       "code-streams may have no more than 32 DWT levels in any given tile-component."},
      {"32 levels", kMarkerCOD, CodBody(0, 32, 4, 4, 0), -1, 0, nullptr, true, nullptr},
      {"xcb 30", kMarkerCOD, CodBody(0, 5, 30, 0, 0), -1, 0, kBlocks},
      {"xcb 9", kMarkerCOD, CodBody(0, 5, 9, 0, 0), -1, 0, kBlocks},
      {"blocks of 8192 samples", kMarkerCOD, CodBody(0, 5, 5, 4, 0), -1, 0, kBlocks},
      {"blocks of 4096 samples", kMarkerCOD, CodBody(0, 5, 8, 0, 0), -1, 0, nullptr, true,
       [](ParamsStructure& s) { EXPECT_EQ(IntOf(Cod(s), Cblk, 0, 1), 1024); }},
      {"mct 2", kMarkerCOD, ByteString({0, 0, 0, 1, 2, 5, 4, 4, 0, 0}), -1, 0,
       "Attempting to set a boolean code-stream parameter attribute field with an integer not "
       "equal to 0 or 1!\nThe attribute name is \"Cycc\"."},
      {"order 5", kMarkerCOD, ByteString({0, 5, 0, 1, 0, 5, 4, 4, 0, 0}), -1, 0,
       "Attempting to set a code-stream attribute field using an integer value which does not "
       "match any of the defined translation values for the field!\nThe attribute name is "
       "\"Corder\"."},
      {"style 0x40", kMarkerCOD, ByteString({0, 0, 0, 1, 0, 5, 4, 4, 0x40, 0}), -1, 0,
       "Attempting to set a code-stream attribute field using an integer value which is "
       "incompatible with the flags defined for the field!\nThe attribute name is \"Cmodes\"."},
      {"second tile-part", kMarkerCOD, CodBody(0, 5, 4, 4, 0), 1, 1, nullptr, false, nullptr},
      {"COC", kMarkerCOC, ByteString({2, 1, 3, 4, 4, 0, 1, 0x55, 0x66, 0x77, 0x88}), 1, 0, nullptr,
       true,
       [](ParamsStructure& s) {
         // The body's first byte names component 2 and the next says that precincts follow. Three
         // levels take four precinct bytes, and the last, 0x88, gives record 0 its 2^8 = 256.
         EXPECT_EQ(IntOf(Cod(s, 1, 2), Clevels), 3);
         EXPECT_EQ(IntOf(Cod(s, 1, 2), Cprecincts, 0, 0), 256);
         EXPECT_EQ(Cod(s, 1, 1)->tile_index(), -1) << "nothing made for another component";
       }},
      {"COC with Scoc 2", kMarkerCOC, ByteString({0, 2, 3, 4, 4, 0, 1}), -1, 0,
       "Malformed COC marker segment. Invalid \"Scoc\" value!"},
      {"COC cut short", kMarkerCOC, ByteString({0, 0}), -1, 0,
       "Malformed COD/COC marker segment encountered. Marker segment is too small."},
      {"COC of a missing component", kMarkerCOC, ByteString({3, 0, 3, 4, 4, 0, 1}), -1, 0, nullptr,
       false, nullptr},
  };
  // The default image has three components, numbered 0 to 2, which is why component 3 counts as
  // missing.
  kqtest::RunSegmentCases(cases, kqtest::SizBody({}));
}

// The component number takes two bytes in the image of 300 components and one in that of three.
// Read with the wrong width, every later field would shift by a byte.
TEST(J2kParamsCod, CocComponentFieldFollowsTheComponentCount) {
  kqtest::SizFields many;
  many.ssiz.assign(300, 7);
  ParamsStructure s300(kqtest::SizBody(many));
  // The bytes 0x01, 0x02 make component 258; the 0 after them is Scoc.
  EXPECT_TRUE(s300.Dispatch(kMarkerCOC, ByteString({0x01, 0x02, 0, 3, 4, 4, 0, 1})));
  EXPECT_EQ(IntOf(Cod(s300, -1, 258), Clevels), 3);
  ParamsStructure s3(kqtest::SizBody({}));
  EXPECT_TRUE(s3.Dispatch(kMarkerCOC, ByteString({0x01, 0, 3, 4, 4, 0, 1})));
  EXPECT_EQ(IntOf(Cod(s3, -1, 1), Clevels), 3);
}

TEST(J2kParamsCod, TileHeadersOfProfileZeroAreWarnedAbout) {
  kqtest::SizFields fields;
  fields.rsiz = 1;
  ParamsStructure s(kqtest::SizBody(fields));
  // The violation is only warned about: the segment is still accepted, so both the return value
  // and the collected text are checked.
  const std::vector<std::string> warnings =
      kqtest::WarningsOf([&] { EXPECT_TRUE(s.Dispatch(kMarkerCOD, CodBody(0, 5, 4, 4, 0), 2)); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Profile violation detected (code-stream is technically illegal).  COD/COC marker "
            "segments may only appear in the main header of a Profile-0 code-stream.  You should "
            "set \"Sprofile\" to 1 or 2.  Problem detected in tile 2.");
}

// No segment is read here, so finalize has to choose every value itself. It turns the colour
// transform on for exactly three components of equal precision and sub-sampling.
TEST(J2kParamsCod, FinalizeDecidesTheColourTransform) {
  struct Case {
    const char* name;
    kqtest::SizFields siz;
    bool expected;
  };
  kqtest::SizFields four;
  four.ssiz = {7, 7, 7, 7};
  kqtest::SizFields deeper;
  // The stored value is the bit depth less one: two components of 8 bits and one of 12.
  deeper.ssiz = {7, 7, 11};
  const Case cases[] = {
      {"three alike", {}, true},
      {"four components", four, false},
      {"different precision", deeper, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParamsStructure s(kqtest::SizBody(c.siz));
    s.cluster(kCodCluster)->finalize();
    EXPECT_EQ(BoolOf(Cod(s), Cycc), c.expected);
    EXPECT_EQ(IntOf(Cod(s), Clevels), 5);
    EXPECT_EQ(IntOf(Cod(s), Ckernels), Ckernels_W9X7);
    EXPECT_EQ(IntOf(Cod(s), Cblk, 0, 0), 64);
  }
  // Different sub-sampling of one component.
  ParamsStructure s(kqtest::SizBody({}));
  // Record 1 is the second component; a factor of 2 leaves its plane smaller than the other two,
  // so samples no longer pair up.
  s.siz->set(Ssampling, 1, 0, 2);
  s.cluster(kCodCluster)->finalize();
  EXPECT_FALSE(BoolOf(Cod(s), Cycc));
  // A component that changes only its reversibility gets matching kernels.
  j2k_params* component = s.cluster(kCodCluster)->access_relation(-1, 1, 0, false);
  // Only reversibility is set on the component's own record. Inheriting the main record's 9/7
  // kernels would contradict it, so finalize has to pick 5/3.
  component->set(Creversible, 0, 0, true);
  component->finalize();
  EXPECT_EQ(IntOf(component, Ckernels), Ckernels_W5X3);
}

TEST(J2kParamsCod, CopyTransposesAndDiscardsLevels) {
  ParamsStructure source(kqtest::SizBody({}));
  // 0x09 asks for precincts and horizontal alignment. The blocks are 64 wide and 32 high, and the
  // precinct bytes, lowest resolution first, become records 3 to 0.
  ASSERT_TRUE(source.Dispatch(kMarkerCOD, CodBody(0x09, 3, 4, 3, 1, {0x34, 0x45, 0x56, 0x67})));
  ParamsStructure target(kqtest::SizBody({}));
  // Skips one component, discards one level, transposes and applies the second of the two flips.
  Cod(target)->copy_attributes(Cod(source), 1, 1, true, false, true);
  EXPECT_EQ(IntOf(Cod(target), Clevels), 2);
  // Transposing swaps {32, 64} to {64, 32}; discarding a level does not scale the block size.
  EXPECT_EQ(IntOf(Cod(target), Cblk, 0, 0), 64);
  EXPECT_EQ(IntOf(Cod(target), Cblk, 0, 1), 32);
  EXPECT_FALSE(BoolOf(Cod(target), Cycc)) << "components were skipped";
  // Source record 1 {32, 64} (byte 0x56) is the new record 0, transposed.
  EXPECT_EQ(IntOf(Cod(target), Cprecincts, 0, 0), 64);
  EXPECT_EQ(IntOf(Cod(target), Cprecincts, 0, 1), 32);
  // The new record 2 is the source's record 3, byte 0x34: height 2^3 = 8 and width 2^4 = 16,
  // swapped to {16, 8}.
  EXPECT_EQ(IntOf(Cod(target), Cprecincts, 2, 0), 16);
  EXPECT_EQ(IntOf(Cod(target), Cprecincts, 2, 1), 8);
  // Horizontal alignment of the source becomes vertical; a flip inverts it.
  EXPECT_TRUE(BoolOf(Cod(target), Calign_blk_last, 0, 0));
  // The source's pair {false, true} swaps to {true, false}, and the flip then turns the second
  // field true.
  EXPECT_TRUE(BoolOf(Cod(target), Calign_blk_last, 0, 1));
  // The source has 3 levels, so discarding 4 is refused; 3 is the most it could give up.
  EXPECT_EQ(kqtest::CoreErrorOf(
                [&] { Cod(target)->copy_attributes(Cod(source), 0, 4, false, false, false); }),
            "Attempting to discard too many resolution levels!  Cannot discard more resolution "
            "levels than there are DWT levels.");
}

}  // namespace
