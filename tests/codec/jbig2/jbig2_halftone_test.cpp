// Pattern dictionaries and halftone regions through whole streams: our
// pixels must equal the page the grid draws and jbig2dec's.
#include <gtest/gtest.h>

#include <random>

#include "tests/codec/codec_test_util.h"
#include "tests/codec/jbig2/halftone_encoder.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"

namespace kqtest {
namespace {

// The region ends at column 4 + 140 = 144 and row 3 + 100 = 103, inside the 150 × 110 page. The
// margin left around it shows a region drawn at the wrong offset.
constexpr uint32_t kPageWidth = 150, kPageHeight = 110;
constexpr uint32_t kRegionX = 4, kRegionY = 3, kRegionWidth = 140, kRegionHeight = 100;

// Where a halftone region lies on its page.
struct Placement {
  uint32_t page_width = kPageWidth, page_height = kPageHeight;
  uint32_t x = kRegionX, y = kRegionY, width = kRegionWidth, height = kRegionHeight;
};

std::vector<TestBitmap> Patterns(uint32_t count, int width, int height, uint32_t seed) {
  std::vector<TestBitmap> patterns;
  for (uint32_t i = 0; i < count; i++)
    patterns.push_back(MakeTestBitmap(TestPattern::kRandom, width, height, seed + i));
  return patterns;
}

// Reference drawing made without the coded stream: composes the patterns into a region buffer of
// the default pixel, then copies that buffer onto the page. The copy replaces page pixels, and the
// region must lie wholly within the page.
TestBitmap ExpectedPage(const std::vector<TestBitmap>& patterns, const HalftoneGrid& grid,
                        const HalftoneOptions& options, const Placement& place = {}) {
  TestBitmap region{int(place.width), int(place.height)};
  std::fill(region.pixels.begin(), region.pixels.end(), uint8_t(options.default_pixel));
  // Cells are composed row by row, left to right, and that order matters where patterns overlap:
  // under a replacing operator the later cell wins.
  for (uint32_t mg = 0; mg < grid.height; mg++) {
    for (uint32_t ng = 0; ng < grid.width; ng++) {
      const uint32_t value = grid.values[mg * grid.width + ng];
      // A value with no pattern draws nothing, and the pixels under its cell keep what they had.
      // GreyValuesBeyondThePatternsSkipTheirCells depends on this.
      if (value >= patterns.size()) continue;
      int64_t x0 = 0, y0 = 0;
      HalftoneCell(grid, mg, ng, &x0, &y0);
      const TestBitmap& pattern = patterns[value];
      for (int y = 0; y < pattern.height; y++) {
        for (int x = 0; x < pattern.width; x++) {
          // Cell origins are 64-bit and may be negative or far beyond the region. Clipping pixel
          // by pixel here, before the narrowing to int, keeps the visible part of a cell that
          // straddles an edge.
          const int64_t tx = x0 + x, ty = y0 + y;
          if (tx < 0 || ty < 0 || tx >= region.width || ty >= region.height) continue;
          region.Set(int(tx), int(ty),
                     ComposedPixel(region.Get(tx, ty), pattern.Get(x, y), options.combination_operator));
        }
      }
    }
  }
  TestBitmap page{int(place.page_width), int(place.page_height)};
  for (int y = 0; y < region.height; y++)
    for (int x = 0; x < region.width; x++)
      page.Set(x + int(place.x), y + int(place.y), region.Get(x, y));
  return page;
}

// A grid over the region, some cells outside it, grey values random below
// `limit`, skipped cells 0.
HalftoneGrid Grid(const HalftoneOptions& options, int pattern_width, int pattern_height,
                  uint32_t limit, bool rotated, uint32_t seed) {
  // Grid positions and vectors are in 1/256 pixel: x = -845 puts the origin about 3.3 pixels left
  // of the region. A vector_x of one pattern width sets the cells of a row side by side; it is 16
  // bits wide, so 255 pixels (65280) is the widest pattern that fits.
  HalftoneGrid grid;
  grid.width = 14;
  grid.height = 12;
  grid.x = -3 * 256 - 77;  // the first column lies partly left of the region
  grid.y = 2 * 256;
  grid.vector_x = uint16_t(pattern_width * 256);
  // A rotated grid moves each next column up by 300 / 256, about 1.17 pixels, or some 15 pixels
  // over the 13 steps of a row. Starting at row 40 instead of 2 keeps the far end of the first row
  // inside the region.
  grid.vector_y = uint16_t(rotated ? 300 : 0);
  if (rotated) grid.y = 40 * 256;
  std::mt19937 random(seed);
  for (uint32_t mg = 0; mg < grid.height; mg++) {
    for (uint32_t ng = 0; ng < grid.width; ng++) {
      int64_t x = 0, y = 0;
      HalftoneCell(grid, mg, ng, &x, &y);
      // The bounds are half open: a cell whose right edge x + pattern_width is 0 covers no region
      // column, while one ending at 1 still shows one. The test uses the region constants, so this
      // grid suits the default Placement and no other size.
      const bool outside = x + pattern_width <= 0 || x >= kRegionWidth ||
                           y + pattern_height <= 0 || y >= kRegionHeight;
      // The condition groups as (enable_skip && outside) ? 0 : random. A skipped cell takes no
      // number from the generator, so the same seed can give other values once skipping is on.
      grid.values.push_back(options.enable_skip && outside ? 0 : uint32_t(random() % limit));
    }
  }
  return grid;
}

// Puts the dictionary in segment 1 (type 16) and lets the page's halftone region (type 22) refer
// to it. The region data takes its pattern size from patterns[0], so `patterns` must not be empty
// and its bitmaps must share one size. `pattern_count` decides how many bit planes the grey values
// take.
ByteVector HalftoneStream(const std::vector<TestBitmap>& patterns, bool dictionary_mmr,
                          int dictionary_template, const HalftoneGrid& grid,
                          const HalftoneOptions& options, uint32_t pattern_count,
                          const Placement& place = {}) {
  std::vector<TestSegment> segments = {
      Segment(1, 16, PatternDictionaryData(patterns, dictionary_template, dictionary_mmr))};
  TestSegment region = Segment(
      0, 22,
      HalftoneRegionData(RegionInfo(place.width, place.height, place.x, place.y), place.width,
                         place.height, grid, pattern_count, patterns[0].width,
                         patterns[0].height, options),
      {1});
  for (TestSegment& segment : PageSegments(place.page_width, place.page_height, {region}, 2))
    segments.push_back(segment);
  return Sequential(segments);
}

TEST(Jbig2Halftone, CodingsAgreeWithSourceAndJbig2dec) {
  struct Case {
    uint32_t patterns;
    int width, height;
    bool mmr;
    int gb_template;
    bool skip, rotated;
    int op, default_pixel;
    // jbig2dec leaves a halftone region 0 whatever HDEFPIXEL says: regions
    // of default pixel 1 go to poppler where its drawing is exact, else
    // they are checked against the source alone.
    enum Referee { kJbig2dec, kPoppler, kSourceOnly } referee = kJbig2dec;
  };
  // Pattern counts such as 5, 9 and 12 fill no power of two, yet Grid draws values below the
  // count, so no cell here is without a pattern. The three cases wider than 127 pixels are marked
  // kJbig2dec but get compared with the source alone.
  const Case cases[] = {
      {1, 6, 6, false, 0, false, false, 0, 0},   {16, 8, 8, false, 1, true, false, 2, 0},
      {5, 10, 7, false, 2, false, true, 3, 0},   {9, 7, 9, false, 3, true, true, 3, 0},
      {12, 9, 8, true, 0, false, false, 4, 0},   {3, 130, 4, false, 0, false, false, 0, 0},
      {4, 200, 3, true, 0, false, true, 2, 0},   {2, 255, 2, false, 1, true, false, 0, 0},
      // HDEFPIXEL 1: the region starts black under every operator.
      {6, 8, 6, false, 0, true, true, 1, 1, Case::kSourceOnly},
      {4, 5, 5, true, 0, false, false, 0, 1, Case::kPoppler},
      {7, 6, 8, false, 2, false, true, 2, 1, Case::kSourceOnly},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    const std::vector<TestBitmap> patterns = Patterns(c.patterns, c.width, c.height, seed++);
    HalftoneOptions options;
    options.mmr = c.mmr;
    options.gb_template = c.gb_template;
    options.enable_skip = c.skip;
    options.combination_operator = c.op;
    options.default_pixel = c.default_pixel;
    const HalftoneGrid grid = Grid(options, c.width, c.height, c.patterns, c.rotated, seed++);
    const std::string label = std::to_string(c.patterns) + " patterns of " +
                              std::to_string(c.width) + (c.mmr ? " MMR" : "") + " template " +
                              std::to_string(c.gb_template) + (c.skip ? " skip" : "") +
                              (c.rotated ? " rotated" : "") + " op " + std::to_string(c.op) +
                              " default " + std::to_string(c.default_pixel);
    const ByteVector stream =
        HalftoneStream(patterns, c.mmr, c.gb_template, grid, options, c.patterns);
    const TestBitmap expected = ExpectedPage(patterns, grid, options);
    const Jbig2Outcome ours = DecodeOurs(stream);
    ASSERT_EQ(ours.result, 0) << label << (ours.errors.empty() ? "" : ": " + ours.errors[0]);
    EXPECT_TRUE(ours.page == expected) << label << ": ours differs from the source";
    // jbig2dec refuses patterns wider than 127 pixels ("adaptive template
    // pixel is out of field"): their AT offset only fits an int.
    if (c.referee == Case::kJbig2dec && c.width <= 127) {
      EXPECT_TRUE(Jbig2decEmbedded(stream) == expected) << label << ": jbig2dec differs";
    }
    if (c.referee == Case::kPoppler) {
      EXPECT_TRUE(PdftoppmEmbedded(stream, {}, expected.width, expected.height) == expected)
          << label << ": poppler differs";
    }
  }
}

TEST(Jbig2Halftone, GreyValuesBeyondThePatternsSkipTheirCells) {
  // Three patterns take two planes, so values up to 3 can be coded.
  const std::vector<TestBitmap> patterns = Patterns(3, 8, 8, 40);
  HalftoneOptions options;
  // The limit is 4, one more than the three patterns, so the value 3 can turn up among the cells.
  // Both the decoder and ExpectedPage must leave those cells undrawn; no outside decoder is
  // consulted.
  HalftoneGrid grid = Grid(options, 8, 8, 4, false, 41);
  const ByteVector stream = HalftoneStream(patterns, false, 0, grid, options, 3);
  const Jbig2Outcome ours = DecodeOurs(stream);
  ASSERT_EQ(ours.result, 0);
  EXPECT_TRUE(ours.page == ExpectedPage(patterns, grid, options));
}

TEST(Jbig2Halftone, GridsOfMoreCellsThanRegionPixels) {
  // A stripe of 64 × 6 pixels under 48 × 40 cells 4 pixels apart, tilted a
  // little: most cells lie beside or below it, as on a striped page whose
  // grid covers the whole page. With skipping those cells carry no value.
  const Placement stripe{80, 10, 5, 2, 64, 6};
  const std::vector<TestBitmap> patterns = Patterns(6, 4, 4, 60);
  for (const bool skip : {false, true}) {
    for (const bool mmr : {false, true}) {
      HalftoneOptions options;
      options.enable_skip = skip;
      options.mmr = mmr;
      // The 48 × 40 grid has 1920 cells for a stripe of 384 pixels. Its rows are 4 pixels apart
      // and reach down some 160 pixels, while the stripe is 6 high. A vector_y of 9 tilts a row by
      // 47 × 9 / 256, about 1.7 pixels.
      HalftoneGrid grid;
      grid.width = 48;
      grid.height = 40;
      grid.x = -5 * 256 + 31;
      grid.y = -3 * 256;
      grid.vector_x = 4 * 256;
      grid.vector_y = 9;
      std::mt19937 random(61);
      for (uint32_t mg = 0; mg < grid.height; mg++) {
        for (uint32_t ng = 0; ng < grid.width; ng++) {
          int64_t x = 0, y = 0;
          HalftoneCell(grid, mg, ng, &x, &y);
          const bool outside = x + 4 <= 0 || x >= stripe.width || y + 4 <= 0 || y >= stripe.height;
          grid.values.push_back(skip && outside ? 0 : uint32_t(random() % patterns.size()));
        }
      }
      ASSERT_GT(uint64_t{grid.width} * grid.height, uint64_t{stripe.width} * stripe.height);
      const std::string label = std::string(skip ? "skipping" : "not skipping") +
                                (mmr ? ", MMR" : ", arithmetic");
      const ByteVector stream =
          HalftoneStream(patterns, false, 0, grid, options, uint32_t(patterns.size()), stripe);
      const TestBitmap expected = ExpectedPage(patterns, grid, options, stripe);
      const Jbig2Outcome ours = DecodeOurs(stream);
      ASSERT_EQ(ours.result, 0) << label << (ours.errors.empty() ? "" : ": " + ours.errors[0]);
      EXPECT_TRUE(ours.page == expected) << label << ": ours differs from the source";
      EXPECT_TRUE(Jbig2decEmbedded(stream) == expected) << label << ": jbig2dec differs";
    }
  }
}

TEST(Jbig2Halftone, HeaderFailures) {
  const std::vector<TestBitmap> patterns = Patterns(2, 4, 4, 50);
  HalftoneOptions options;
  const HalftoneGrid grid = Grid(options, 4, 4, 2, false, 51);
  const ByteVector region = HalftoneRegionData(RegionInfo(kRegionWidth, kRegionHeight, 0, 0),
                                               kRegionWidth, kRegionHeight, grid, 2, 4, 4, options);
  const ByteVector dictionary = PatternDictionaryData(patterns, 0, false);
  // Pattern dictionary header: flags, width 4, height 4, then GRAYMAX as four bytes. 65536 is one
  // more than the 65535 that LargestPatternDictionaryDecodes accepts.
  ByteVector gray_max_65536 = {0, 4, 4};
  PutU32(&gray_max_65536, 65536);
  // HGW × HGH of 2^20 × 2^20 cells: 128 GiB for each bit plane.
  ByteVector huge_grid = region;
  // Offsets in the region data: 17 bytes of region info, the halftone flags at 17, then the grid
  // width at 18 and height at 22, big-endian. The bytes 00 10 00 00 make 2^20.
  for (size_t i : {18u, 22u}) {
    huge_grid[i] = 0;
    huge_grid[i + 1] = 0x10;
    huge_grid[i + 2] = 0;
    huge_grid[i + 3] = 0;
  }
  // 2^12 × 2^12 cells fit the budget and outnumber the region's pixels:
  // valid, only the few cells over the region are composed.
  ByteVector crowded_grid = region;
  // Here the bytes 00 00 10 00 make 4096. One bit plane of 2^24 cells takes 2 MiB, which leaves
  // room under the 4 MiB peak checked below. The coded values behind the header are still those of
  // the 14 × 12 grid.
  for (size_t i : {18u, 22u}) {
    crowded_grid[i] = 0;
    crowded_grid[i + 1] = 0;
    crowded_grid[i + 2] = 0x10;
    crowded_grid[i + 3] = 0;
  }
  // The same grid of cells 4 pixels apart over 64 × 64 patterns: each pixel
  // covered some 50 times, which only multiplies work.
  const ByteVector wide_patterns = PatternDictionaryData(Patterns(2, 64, 64, 52), 0, false);
  ByteVector combop_5 = region;
  combop_5[17] = uint8_t(combop_5[17] | 5 << 4);
  struct Case {
    const char* name;
    std::vector<TestSegment> segments;
    int result;
    std::string error;
  };
  const Case cases[] = {
      {"GRAYMAX 65536", {Segment(1, 16, gray_max_65536)}, -6,
       "pattern dictionary segment : too max gray max."},
      {"two referred-to segments",
       {Segment(1, 16, dictionary), Segment(2, 16, dictionary), Segment(3, 22, region, {1, 2})},
       -3, "halftone region segment : refered to segment count not equals 1"},
      {"a referred-to generic region",
       {GenericRegionSegment(patterns[0], NominalGeneric(0), 0, 0, 36), Segment(3, 22, region, {1})},
       -3, "halftone region segment : refered to segment is not pattern dict"},
      {"grid past the limits", {Segment(1, 16, dictionary), Segment(3, 22, huge_grid, {1})}, -3,
       ""},
      {"more cells than region pixels",
       {Segment(1, 16, dictionary), Segment(3, 22, crowded_grid, {1})}, 0, ""},
      {"patterns piled over the region",
       {Segment(1, 16, wide_patterns), Segment(3, 22, region, {1})}, -3, ""},
      {"HCOMBOP 5", {Segment(1, 16, dictionary), Segment(3, 22, combop_5, {1})}, -3,
       "halftone region segment : invalid HCOMBOP value."},
      {"header cut short", {Segment(1, 16, {0, 4})}, -2,
       "pattern dictionary segment : data header too short."},
  };
  for (const Case& c : cases) {
    std::vector<TestSegment> segments = {Segment(0, 48, PageInfoData(kPageWidth, kPageHeight))};
    for (TestSegment segment : c.segments) {
      // A segment still numbered 0 would clash with the page information, so it takes 1, the
      // number that the region in the generic case refers to.
      if (segment.number == 0) segment.number = 1;
      segments.push_back(segment);
    }
    InstalledTestAllocator allocator;
    const Jbig2Outcome outcome = DecodeOurs(Sequential(segments));
    EXPECT_EQ(outcome.result, c.result) << c.name;
    EXPECT_LT(allocator.peak_bytes, size_t(4) << 20) << c.name;
    if (c.error.empty()) continue;
    ASSERT_FALSE(outcome.errors.empty()) << c.name;
    EXPECT_EQ(outcome.errors.front(), c.error) << c.name;
  }
}

TEST(Jbig2Halftone, LargestPatternDictionaryDecodes) {
  // GRAYMAX 65535 of 1 × 1 patterns, all white.
  std::vector<TestBitmap> patterns(65536, TestBitmap(1, 1));
  // Side by side the patterns make one collective bitmap 65536 pixels wide and 1 high. No region
  // follows on the page, so result 0 shows that the dictionary was accepted and says nothing about
  // pixels.
  std::vector<TestSegment> segments = {Segment(1, 16, PatternDictionaryData(patterns, 2, false))};
  for (TestSegment& segment : PageSegments(8, 8, {}, 2)) segments.push_back(segment);
  EXPECT_EQ(DecodeOurs(Sequential(segments)).result, 0);
}

}  // namespace
}  // namespace kqtest
