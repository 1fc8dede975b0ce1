// Generic and refinement regions through whole streams: our pixels must
// equal the source image and jbig2dec's.
#include <gtest/gtest.h>

#include <random>

#include "tests/codec/codec_test_util.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"

namespace kqtest {
namespace {

constexpr TestPattern kPatterns[] = {TestPattern::kRandom, TestPattern::kText,
                                     TestPattern::kRepeatedRows};
constexpr int kWidths[] = {1, 31, 32, 33, 300};

void ExpectAllAgree(const ByteVector& stream, const TestBitmap& expected,
                    const std::string& label) {
  const Jbig2Outcome ours = DecodeOurs(stream);
  ASSERT_EQ(ours.result, 0) << label;
  EXPECT_TRUE(ours.page == expected) << label << ": ours differs from the source";
  if (Jbig2decEmbedded(stream) == expected) return;
  EXPECT_TRUE(PdftoppmEmbedded(stream, {}, expected.width, expected.height) == expected)
      << label << ": jbig2dec and pdftoppm differ from the source";
  ADD_FAILURE() << label << ": jbig2dec differs from the source (pdftoppm agrees with it: "
                << (PdftoppmEmbedded(stream, {}, expected.width, expected.height) == expected)
                << ")";
}

TEST(Jbig2GenericRegion, AllTemplatesAgreeWithSourceAndJbig2dec) {
  for (TestPattern pattern : kPatterns) {
    for (int width : kWidths) {
      const TestBitmap image = MakeTestBitmap(pattern, width, 29, uint32_t(width));
      for (int gb_template = 0; gb_template < 4; gb_template++) {
        for (bool tpgdon : {false, true}) {
          for (bool moved_at : {false, true}) {
            GenericOptions options = NominalGeneric(gb_template, tpgdon);
            if (moved_at) {
              const int moved[8] = {-2, -1, 1, -2, -4, -1, 3, -3};
              std::copy(moved, moved + 8, options.at);
            }
            const std::string label = PatternName(pattern) + " width " + std::to_string(width) +
                                      " template " + std::to_string(gb_template) +
                                      (tpgdon ? " TPGDON" : "") + (moved_at ? " moved AT" : "");
            ExpectAllAgree(GenericPageStream(image, options), image, label);
          }
        }
      }
    }
  }
}

// AT pixels at the edges of their ranges, on a region tall and wide enough
// for each to reach inside it; A1 (the only one of templates 1 to 3) takes
// each edge in turn.
TEST(Jbig2GenericRegion, AtPixelsAtTheirRangeEdgesAgreeWithSourceAndJbig2dec) {
  const int placements[][8] = {
      {-1, 0, -128, 0, 127, -1, -128, -128},  {-128, 0, -64, 0, -65, 0, 127, -128},
      {127, -1, -3, -1, 0, -128, -2, -2},     {-128, -128, -1, -1, 2, -2, -4, 0},
      {127, -128, 127, -128, -128, 0, -1, 0}, {-65, 0, 3, -1, -2, -2, 2, -2},
      {6, -1, -7, 0, 5, -3, 0, -4},           {3, -1, -3, -1, 2, -2, -2, -2}};
  for (TestPattern pattern : {TestPattern::kRandom, TestPattern::kText}) {
    const TestBitmap image = MakeTestBitmap(pattern, 300, 150, 17);
    for (int gb_template = 0; gb_template < 4; gb_template++) {
      for (const int* at : placements) {
        for (bool tpgdon : {false, true}) {
          GenericOptions options = NominalGeneric(gb_template, tpgdon);
          std::copy(at, at + 8, options.at);
          std::string label = PatternName(pattern) + " template " + std::to_string(gb_template) +
                              (tpgdon ? " TPGDON" : "") + " AT";
          for (int i = 0; i < (gb_template == 0 ? 8 : 2); i++) label += " " + std::to_string(at[i]);
          ExpectAllAgree(GenericPageStream(image, options), image, label);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

// `source` with about one pixel in `rate` flipped: what a refinement fixes.
TestBitmap Perturbed(const TestBitmap& source, int width, int height, uint32_t seed,
                     int rate = 12) {
  std::mt19937 random(seed);
  TestBitmap result(width, height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++)
      result.Set(x, y, source.Get(x, y) ^ int(random() % uint32_t(rate) == 0));
  }
  return result;
}

RefinementOptions Refinement(int gr_template, bool tpgron, bool moved_at) {
  RefinementOptions options;
  options.gr_template = gr_template;
  options.typical_prediction = tpgron;
  if (moved_at) {
    const int at[4] = {-2, -1, 1, 1};
    std::copy(at, at + 4, options.at);
  }
  return options;
}

std::string RefinementLabel(int width, const RefinementOptions& options, bool moved_at) {
  return "width " + std::to_string(width) + " template " + std::to_string(options.gr_template) +
         (options.typical_prediction ? " TPGRON" : "") + (moved_at ? " moved GRAT" : "");
}

// The page refined where it lies: the one refinement both independent
// decoders place right, so it settles the context order and TPGRON.
TEST(Jbig2RefinementRegion, PageRefinedInPlaceAgreesWithJbig2dec) {
  for (int width : {1, 31, 33, 200}) {
    for (int gr_template : {0, 1}) {
      for (bool tpgron : {false, true}) {
        for (bool moved_at : {false, true}) {
          if (moved_at && gr_template == 1) continue;
          const RefinementOptions options = Refinement(gr_template, tpgron, moved_at);
          const TestBitmap first =
              MakeTestBitmap(TestPattern::kText, width, 30, uint32_t(width + gr_template));
          const TestBitmap target = Perturbed(first, width, 30, uint32_t(width));
          const ByteVector stream =
              Sequential(PageSegments(uint32_t(width), 30,
                                      {GenericRegionSegment(first, NominalGeneric(1)),
                                       RefinementSegment(target, first, options, 0, 0, {})}));
          ExpectAllAgree(stream, target, RefinementLabel(width, options, moved_at));
        }
      }
    }
  }
}

// jbig2dec reads no intermediate regions and misplaces a page reference
// that does not start at the origin, so these compare with the source.
TEST(Jbig2RefinementRegion, IntermediateRegionOfAnotherWidthRefinedLater) {
  for (int width : {1, 31, 33, 200}) {
    for (int gr_template : {0, 1}) {
      for (bool tpgron : {false, true}) {
        const RefinementOptions options = Refinement(gr_template, tpgron, gr_template == 0);
        const TestBitmap reference =
            MakeTestBitmap(TestPattern::kText, width + 5, 26, uint32_t(width * 7));
        const TestBitmap target = Perturbed(reference, width, 26, uint32_t(width));
        const ByteVector stream =
            Sequential(PageSegments(uint32_t(width) + 10, 40,
                                    {GenericRegionSegment(reference, NominalGeneric(0), 0, 0, 36),
                                     RefinementSegment(target, reference, options, 3, 7, {1})}));
        // Only the refined bitmap reaches the page.
        const Jbig2Outcome ours = DecodeOurs(stream);
        ASSERT_EQ(ours.result, 0);
        EXPECT_TRUE(ours.page == Placed(TestBitmap(width + 10, 40), target, 3, 7))
            << RefinementLabel(width, options, true);
      }
    }
  }
}

// The refinement covers part of a region and part of the blank page. Where
// it starts on a byte the page is read in place, else from a copy; where it
// reaches past the page's right or bottom edge the pixels there refine as 0.
TEST(Jbig2RefinementRegion, PagePartRefinedAcrossRegionEdges) {
  struct Area {
    int x, y, width, height;
  };
  const Area areas[] = {{20, 8, 60, 35}, {16, 8, 60, 35}, {40, 24, 60, 35},
                        {0, 0, 90, 50},  {8, 30, 90, 30}, {3, 30, 90, 30}};
  for (const Area& area : areas) {
    for (int gr_template : {0, 1}) {
      const TestBitmap first = MakeTestBitmap(TestPattern::kRepeatedRows, 70, 30, 5);
      const TestBitmap page = Placed(TestBitmap(90, 50), first, 10, 12);
      TestBitmap reference(area.width, area.height);
      for (int y = 0; y < area.height; y++) {
        for (int x = 0; x < area.width; x++) reference.Set(x, y, page.Get(x + area.x, y + area.y));
      }
      const TestBitmap target = Perturbed(reference, area.width, area.height, 9);
      const RefinementOptions options = Refinement(gr_template, true, false);
      const ByteVector stream = Sequential(PageSegments(
          90, 50,
          {GenericRegionSegment(first, NominalGeneric(1), 10, 12),
           RefinementSegment(target, reference, options, uint32_t(area.x), uint32_t(area.y), {})}));
      const Jbig2Outcome ours = DecodeOurs(stream);
      ASSERT_EQ(ours.result, 0);
      EXPECT_TRUE(ours.page == Placed(page, target, area.x, area.y))
          << "template " << gr_template << " at " << area.x << ", " << area.y << " " << area.width
          << "x" << area.height;
    }
  }
}

// A refinement of the whole page holds the page and the refined region,
// no copy of the page beside them.
TEST(Jbig2RefinementRegion, WholePageRefinedWithinTwoPages) {
  constexpr int kWidth = 1024, kHeight = 1024;
  const size_t page_bytes = size_t(kWidth / 8) * kHeight;
  const TestBitmap first = MakeTestBitmap(TestPattern::kText, kWidth, kHeight, 3);
  const TestBitmap target = Perturbed(first, kWidth, kHeight, 4, 200);
  for (int gr_template : {0, 1}) {
    const ByteVector stream = Sequential(PageSegments(
        kWidth, kHeight,
        {GenericRegionSegment(first, NominalGeneric(0)),
         RefinementSegment(target, first, Refinement(gr_template, true, false), 0, 0, {})}));
    {
      InstalledTestAllocator allocator;
      const Jbig2Outcome ours = DecodeOurs(stream);
      ASSERT_EQ(ours.result, 0);
      EXPECT_TRUE(ours.page == target) << gr_template;
      EXPECT_LT(allocator.peak_bytes, 2 * page_bytes + page_bytes / 4) << gr_template;
    }
    EXPECT_TRUE(Jbig2decEmbedded(stream) == target) << gr_template;
  }
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

// Regions spanning whole page rows are decoded straight into the page when
// composing would only copy them there; overlapping ones must still combine
// with what lies under them.
TEST(Jbig2GenericRegion, OverlappingRegionsCombineWithThePage) {
  constexpr int kWidth = 70, kHeight = 44;
  struct Placed {
    TestBitmap image;
    uint32_t x, y;
    int op;  // 0 OR, 1 AND, 2 XOR, 3 XNOR, 4 REPLACE
    bool mmr;
  };
  const Placed regions[] = {
      {MakeTestBitmap(TestPattern::kText, kWidth, 24, 1), 0, 0, 0, false},    // blank rows
      {MakeTestBitmap(TestPattern::kRandom, kWidth, 20, 2), 0, 16, 2, false},  // partly drawn
      {MakeTestBitmap(TestPattern::kText, kWidth, 10, 3), 0, 30, 4, true},     // replaces
      {MakeTestBitmap(TestPattern::kRandom, kWidth, 8, 4), 0, 36, 1, false},   // AND
      {MakeTestBitmap(TestPattern::kRandom, 40, 12, 5), 8, 2, 0, true},        // part of rows
  };
  TestBitmap expected(kWidth, kHeight);
  std::vector<TestSegment> segments;
  for (const Placed& region : regions) {
    TestSegment segment = region.mmr
                              ? MmrRegionSegment(region.image, region.x, region.y)
                              : GenericRegionSegment(region.image, NominalGeneric(0),
                                                     region.x, region.y);
    segment.data[16] = uint8_t(region.op);
    segments.push_back(segment);
    for (int y = 0; y < region.image.height; y++) {
      for (int x = 0; x < region.image.width; x++) {
        const int tx = int(region.x) + x, ty = int(region.y) + y;
        expected.Set(tx, ty,
                     ComposedPixel(expected.Get(tx, ty), region.image.Get(x, y), region.op));
      }
    }
  }
  ExpectAllAgree(Sequential(PageSegments(kWidth, kHeight, segments)), expected,
                 "overlapping regions");
}

}  // namespace
}  // namespace kqtest
