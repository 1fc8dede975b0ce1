// Hostile JBIG2 data: mutants of every fixture kind through both module
// entries under a byte budget, every allocation failing in turn, and
// crafted sizes. Clean failures, nothing leaked (run under ASan, UBSan and
// the test time-out).
#include <gtest/gtest.h>

#include <memory>

#include "base/pdf_memory_file_read.h"
#include "codec/jbig2/jbig2_module.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/jbig2/halftone_encoder.h"
#include "tests/codec/jbig2/huffman_symbol_encoder.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/page_generator.h"
#include "tests/codec/jbig2/symbol_encoder.h"
#include "tests/support/mutation.h"

namespace kqtest {
namespace {

constexpr int kWidth = 64, kHeight = 40;

// A dictionary refining and aggregating glyphs cut from `image`, and a
// refining text region over it.
// Eight instances in a row taking the symbols in turn; every third is
// refined to its symbol with one pixel flipped.
std::vector<TextInstance> RowRefiningEveryThird(const std::vector<TestBitmap>& symbols) {
  // Instances 0, 3 and 6 are refined. The flipped pixel (1, 1) needs symbols of at least 2 × 2,
  // and an empty list would divide by zero in the modulo. With steps of 7 the last instance starts
  // at x = 49, where TextFixture's 14 pixel wide pair ends at 63, within the region's 64.
  std::vector<TextInstance> instances;
  for (uint32_t i = 0; i < 8; i++) {
    TextInstance instance;
    instance.id = i % uint32_t(symbols.size());
    instance.x = int64_t(i) * 7;
    instance.y = 20;
    if (i % 3 == 0) {
      instance.refine = true;
      instance.refined = symbols[instance.id];
      instance.refined.Set(1, 1, 1 - instance.refined.Get(1, 1));
    }
    instances.push_back(instance);
  }
  return instances;
}

// The second of three glyphs, refined from the first exported symbol.
NewSymbol RefinedSecondGlyph(const std::vector<TestBitmap>& glyphs) {
  NewSymbol refined{glyphs[1], {TextInstance()}};
  refined.parts[0].id = 0;
  return refined;
}

// The first and the third glyph side by side, as an aggregate of both.
NewSymbol FirstAndThirdGlyphs(const std::vector<TestBitmap>& glyphs) {
  TextInstance second;
  second.id = 2;
  second.x = glyphs[0].width;
  // The height is 7 for both callers. The Huffman fixture's glyphs are 6 rows high, so there the
  // pair keeps a blank last row and its height class lies one above the refined glyph's; a table
  // such as B.4 codes height steps from 1 upward and could not write a step of 0.
  TestBitmap pair(glyphs[0].width + glyphs[2].width, 7);
  for (int y = 0; y < glyphs[0].height; y++)
    for (int x = 0; x < pair.width; x++)
      pair.Set(x, y, x < glyphs[0].width ? glyphs[0].Get(x, y) : glyphs[2].Get(x - second.x, y));
  return NewSymbol{pair, {TextInstance(), second}};
}

ByteVector TextFixture(const TestBitmap& image) {
  std::vector<TestBitmap> glyphs;
  for (int i = 0; i < 3; i++) {
    TestBitmap glyph(6 + i, 7);
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < glyph.width; x++) glyph.Set(x, y, image.Get(x + 9 * i, y + 3));
    glyphs.push_back(glyph);
  }
  std::vector<std::vector<NewSymbol>> classes;
  for (const TestBitmap& glyph : glyphs) classes.push_back({{glyph, {}}});
  const ByteVector inputs = SymbolDictionaryData({}, classes, {true, true, true}, {});
  SymbolDictionaryOptions options;
  options.refinement_aggregation = true;
  const NewSymbol refined = RefinedSecondGlyph(glyphs);
  const NewSymbol aggregate = FirstAndThirdGlyphs(glyphs);
  const TestBitmap& pair = aggregate.bitmap;
  // The flags cover three inputs, then two new symbols. The second input is dropped and its
  // refined copy takes over, so the exports are inputs 0 and 2 followed by the new ones.
  // `exported` below must keep that order because the instances' IDs index it.
  const ByteVector dictionary =
      SymbolDictionaryData(glyphs, {{refined}, {aggregate}}, {true, false, true, true, true},
                           options);
  const std::vector<TestBitmap> exported = {glyphs[0], glyphs[2], glyphs[1], pair};
  TextRegionOptions text;
  text.refine = true;
  text.log_strips = 1;
  const std::vector<TextInstance> instances = RowRefiningEveryThird(exported);
  std::vector<TestSegment> segments = {Segment(1, 0, inputs), Segment(2, 0, dictionary, {1})};
  TestSegment region = Segment(0, 6, TextRegionData(RegionInfo(kWidth, kHeight, 0, 0), 4, exported,
                                                    instances, text), {2});
  for (TestSegment& segment : PageSegments(kWidth, kHeight, {region}, 3))
    segments.push_back(segment);
  return Sequential(segments);
}

// The same in Huffman coding: a dictionary of MMR collective bitmaps whose
// widths come from a table segment, one refining and aggregating them, and
// a refining text region over both.
ByteVector HuffmanTextFixture(const TestBitmap& image) {
  std::vector<TestBitmap> glyphs;
  for (int i = 0; i < 3; i++) {
    TestBitmap glyph(5 + i, 6);
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < glyph.width; x++) glyph.Set(x, y, image.Get(x + 8 * i, y + 12));
    glyphs.push_back(glyph);
  }
  // Two lines of 3 range bits cover 0 to 7 and 8 to 15. The prefix lengths 2, 2, 3, 3 and 2 fill
  // the code exactly: 3/4 + 2/8 = 1. The widths 5, 6 and 7 are coded as steps 5, 1 and 1, then the
  // out-of-band code ends the class.
  UserTable widths;
  widths.low = 0;
  widths.high = 16;
  widths.prefix_lengths = {2, 2};
  widths.range_lengths = {3, 3};
  widths.lower_prefix = 3;
  widths.upper_prefix = 3;
  widths.oob = true;
  widths.oob_prefix = 2;
  const HuffmanTableCoder width_coder = widths.Coder();
  HuffmanDictionaryOptions direct;
  direct.mmr = true;
  direct.dw_selector = 3;
  direct.user = {&width_coder};
  // The three glyphs share one height class, so they are stored as one collective MMR bitmap 5 + 6
  // + 7 = 18 pixels wide.
  const ByteVector inputs = HuffmanSymbolDictionaryData(
      {}, {{{glyphs[0], {}}, {glyphs[1], {}}, {glyphs[2], {}}}}, {true, true, true}, direct);
  HuffmanDictionaryOptions refining;
  refining.refinement_aggregation = true;
  refining.r_template = 1;
  const NewSymbol refined = RefinedSecondGlyph(glyphs);
  const NewSymbol aggregate = FirstAndThirdGlyphs(glyphs);
  const TestBitmap& pair = aggregate.bitmap;
  const ByteVector dictionary = HuffmanSymbolDictionaryData(
      glyphs, {{refined}, {aggregate}}, {false, false, false, true, true}, refining);
  // The refining dictionary exports its two new symbols alone, and the region refers to segments 2
  // and 3, so the IDs run over the three glyphs first and then the refined glyph and the pair.
  const std::vector<TestBitmap> symbols = {glyphs[0], glyphs[1], glyphs[2], glyphs[1], pair};
  TextRegionOptions text;
  text.refine = true;
  text.r_template = 1;
  text.log_strips = 1;
  const std::vector<TextInstance> instances = RowRefiningEveryThird(symbols);
  std::vector<TestSegment> segments = {Segment(1, 53, widths.SegmentData()),
                                       Segment(2, 0, inputs, {1}),
                                       Segment(3, 0, dictionary, {2})};
  // 0x1040 sets bits 6 and 12: the tables for the refined width and the y offset take selector 1,
  // the other selectors stay 0. Five symbols with 3-bit ID codes use 5 of the 8 codes.
  TestSegment region =
      Segment(0, 6,
              HuffmanTextRegionData(RegionInfo(kWidth, kHeight, 0, 0), symbols, instances, text,
                                    SelectTextTables(0x1040), std::vector<int>(5, 3)),
              {2, 3});
  for (TestSegment& segment : PageSegments(kWidth, kHeight, {region}, 4))
    segments.push_back(segment);
  return Sequential(segments);
}

// Four patterns over a skipping, rotated grid partly outside the region.
ByteVector HalftoneFixture(bool mmr) {
  std::vector<TestBitmap> patterns;
  for (uint32_t i = 0; i < 4; i++)
    patterns.push_back(MakeTestBitmap(TestPattern::kRandom, 5, 5, 60 + i));
  // The grid starts 700 / 256, about 2.7 pixels, left of the region, and its rows are 16 × 5 = 80
  // pixels long against a width of 64, so cells fall off both sides.
  HalftoneGrid grid;
  grid.width = 16;
  grid.height = 10;
  grid.x = -700;
  grid.y = 900;
  grid.vector_x = 5 * 256;
  grid.vector_y = 200;
  HalftoneOptions options;
  options.mmr = mmr;
  // Skipping goes with the arithmetic coding alone, so the two variants together cover both
  // codings and both skip settings.
  options.enable_skip = !mmr;
  for (uint32_t mg = 0; mg < grid.height; mg++) {
    for (uint32_t ng = 0; ng < grid.width; ng++) {
      int64_t x = 0, y = 0;
      HalftoneCell(grid, mg, ng, &x, &y);
      const bool outside = x + 5 <= 0 || x >= kWidth || y + 5 <= 0 || y >= kHeight;
      grid.values.push_back(options.enable_skip && outside ? 0 : (mg * 7 + ng) % 4);
    }
  }
  std::vector<TestSegment> segments = {
      Segment(1, 16, PatternDictionaryData(patterns, mmr ? 0 : 1, mmr))};
  TestSegment region = Segment(
      0, 22, HalftoneRegionData(RegionInfo(kWidth, kHeight, 0, 0), kWidth, kHeight, grid, 4, 5, 5,
                                options),
      {1});
  for (TestSegment& segment : PageSegments(kWidth, kHeight, {region}, 2))
    segments.push_back(segment);
  return Sequential(segments);
}

// Embedded streams of each kind of segment this decoder reads.
std::vector<ByteVector> Fixtures() {
  const TestBitmap image = MakeTestBitmap(TestPattern::kText, kWidth, kHeight, 2);
  const TestBitmap target = MakeTestBitmap(TestPattern::kText, kWidth, kHeight, 3);
  std::vector<ByteVector> fixtures;
  for (int gb_template = 0; gb_template < 4; gb_template++) {
    fixtures.push_back(GenericPageStream(image, NominalGeneric(gb_template, gb_template % 2 == 0)));
  }
  fixtures.push_back(Sequential(PageSegments(kWidth, kHeight, {MmrRegionSegment(image)})));
  RefinementOptions options;
  options.typical_prediction = true;
  fixtures.push_back(
      Sequential(PageSegments(kWidth, kHeight,
                              {GenericRegionSegment(image, NominalGeneric(1), 0, 0, 36),
                               RefinementSegment(target, image, options, 0, 0, {1})})));
  TestSegment striped_page;
  striped_page.type = 48;
  // 0xFFFFFFFF is the format's value for a page of unknown height, which a striped page may have.
  // The stream holds no end-of-stripe segment that would settle the height.
  striped_page.data = PageInfoData(kWidth, 0xFFFFFFFF, 1, true, 8);
  TestSegment region = GenericRegionSegment(image, NominalGeneric(3), 0, 0);
  region.number = 1;
  TestSegment table = Segment(2, 53);
  table.data = {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x40};
  fixtures.push_back(Sequential({striped_page, region, table}));
  fixtures.push_back(TextFixture(image));
  fixtures.push_back(HuffmanTextFixture(image));
  for (bool mmr : {false, true}) fixtures.push_back(HalftoneFixture(mmr));
  // Small whole pages: every kind of segment in one stream.
  for (bool huffman : {false, true})
    fixtures.push_back(EmbeddedStream(MixedPage(240, 340, 9, huffman)));
  return fixtures;
}

// Runs one input through both entries and ignores what they return, since a mutant may still
// decode. What counts are crashes, sanitizer reports and the caller's leak check.
void DecodeBoth(const ByteVector& data, const ByteVector& globals) {
  Jbig2Module module;
  std::vector<uint8_t> buffer(size_t(kWidth / 8) * kHeight);
  module.Decode(kWidth, kHeight, data.data(), uint32_t(data.size()), globals.data(),
                uint32_t(globals.size()), buffer.data(), kWidth / 8);
  ByteVector file = FileHeader(true, 1);
  file.insert(file.end(), data.begin(), data.end());
  PdfMemoryFileRead* stream = new PdfMemoryFileRead(file.data(), uint32_t(file.size()));
  int32_t width = 0, height = 0, pitch = 0;
  uint8_t* page = nullptr;
  // On success the page buffer belongs to the caller and must go back through MemFreeEx, or
  // live_blocks would stay above zero and MutantsFailCleanly would report a leak.
  if (module.DecodeFile(stream, &width, &height, &pitch, &page)) MemFreeEx(page, 0);
  stream->Release();
}

TEST(Jbig2Hostile, MutantsFailCleanly) {
  const std::vector<ByteVector> fixtures = Fixtures();
  const ByteVector globals =
      Sequential({Segment(0, 62), Segment(1, 53, {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x40})});
  uint64_t seed = 36;
  for (const ByteVector& fixture : fixtures) {
    for (const Mutant& mutant :
         MakeMutants(std::string(fixture.begin(), fixture.end()), seed++, 150)) {
      SCOPED_TRACE(mutant.description);
      const ByteVector data(mutant.bytes.begin(), mutant.bytes.end());
      // Installed for one mutant at a time, after the fixtures were built, so the budget and the
      // block count leave the encoders out. The three calls below share it.
      InstalledTestAllocator allocator;
      allocator.byte_budget = size_t(4) << 20;
      DecodeBoth(data, {});
      // These globals carry the numbers 0 and 1, which fixtures use as well (TextFixture's first
      // dictionary is 1), so the decoder meets duplicate segment numbers.
      DecodeBoth(data, globals);
      DecodeBoth(fixture, data);  // damaged globals
      ASSERT_EQ(allocator.live_blocks, 0);
    }
  }
}

TEST(Jbig2Hostile, EveryAllocationFailingInTurn) {
  for (const ByteVector& fixture : Fixtures()) {
    // Fails one allocation per pass and moves on to the next. The loop has no bound of its own: it
    // ends at the first index that no allocation reaches, when nothing failed and the decode must
    // succeed. This relies on the decoder allocating in the same order on each pass. A pass in
    // which an allocation did fail must report an error, not success with part of the page lost.
    for (long index = 0;; index++) {
      InstalledTestAllocator allocator;
      allocator.fail_only = index;
      const Jbig2Outcome outcome = DecodeOurs(fixture);
      ASSERT_EQ(allocator.live_blocks, 0) << index;
      if (allocator.failures == 0) {
        EXPECT_EQ(outcome.result, 0);
        break;
      }
      EXPECT_NE(outcome.result, 0) << index;
    }
  }
}

TEST(Jbig2Hostile, CraftedSizesAndLengths) {
  const TestBitmap image = MakeTestBitmap(TestPattern::kRandom, 8, 8, 1);
  // The header claims width × height while the coded data stays that of an 8 × 8 image, so a huge
  // claim comes with a few bytes of data.
  auto region_of = [&](uint32_t width, uint32_t height) {
    TestSegment region = Segment(1, 38);
    region.data = GenericRegionData(RegionInfo(width, height, 0, 0), 0, false, false,
                                    NominalGeneric(0).at, EncodeGeneric(image, NominalGeneric(0)));
    return region;
  };
  TestSegment page = Segment(0, 48);
  page.data = PageInfoData(8, 8);
  struct Case {
    const char* name;
    ByteVector data;
    int result;
  };
  TestSegment huge_page = Segment(0, 48);
  // 2^24 × 2^24 is 2^48 pixels, which wraps to 0 in 32 bits; a size check has to multiply in a
  // wider type to see it.
  huge_page.data = PageInfoData(1u << 24, 1u << 24);
  std::vector<TestSegment> random_segments = PageSegments(8, 8, {region_of(8, 8)});
  random_segments.push_back(Segment(3, 51));
  ByteVector random_access = FileHeader(false, 0xFFFFFFFF);
  for (TestSegment& segment : random_segments) segment.unknown_length = true;
  const ByteVector random_body = RandomAccess(random_segments);
  random_access.insert(random_access.end(), random_body.begin(), random_body.end());
  // A row of 2^24 pixels takes 2 MiB, twice the 1 MiB peak allowed below, so these sizes have to
  // be refused before a bitmap is allocated.
  const Case cases[] = {
      {"region of 2^24 + 1 columns", Sequential({page, region_of((1u << 24) + 1, 1)}), -6},
      {"region of 2^31 rows", Sequential({page, region_of(1, 1u << 31)}), -6},
      {"region of 2^24 × 2^24", Sequential({page, region_of(1u << 24, 1u << 24)}), -6},
      {"page of 2^24 × 2^24", Sequential({huge_page}), -6},
  };
  for (const Case& c : cases) {
    InstalledTestAllocator allocator;
    EXPECT_EQ(DecodeOurs(c.data).result, c.result) << c.name;
    EXPECT_LT(allocator.peak_bytes, size_t(1) << 20) << c.name;
  }
  // A few bytes of data claiming a 16384 × 16384 region: once the data has
  // run out the rows stay blank instead of decoding 2^28 fed-in pixels.
  {
    InstalledTestAllocator allocator;
    const Jbig2Outcome outcome = DecodeOurs(Sequential({page, region_of(1u << 14, 1u << 14)}));
    EXPECT_EQ(outcome.result, kJbig2Ok);
  }
  // Every length unknown in random access: each data part runs to the end.
  InstalledTestAllocator allocator;
  // Either result is accepted; what is checked is that no block stays live.
  const Jbig2Outcome outcome = DecodeOurs(random_access, kJbig2FileWithHeader);
  EXPECT_EQ(allocator.live_blocks, 0);
  (void)outcome;
}

TEST(Jbig2Hostile, SegmentNumbersAlikeInTheirLowBitsIndexPromptly) {
  // 32767 segments numbered by multiples of 2^16 would all share one probe
  // run of the segment index, each added after a scan of all before it:
  // minutes, past the test's time-out (bench/scaling.sh times how the work
  // grows with the segments).
  std::vector<TestSegment> segments = {Segment(0, 48, PageInfoData(8, 8))};
  // The largest number, 32767 × 65536, still fits 32 bits. A scan of the earlier segments for each
  // new one would add up to about 537 million steps.
  for (uint32_t j = 1; j < 32768; j++) segments.push_back(Segment(j << 16, 62));
  const ByteVector stream = Sequential(segments);
  EXPECT_EQ(DecodeOurs(stream).result, kJbig2Ok);
}

}  // namespace
}  // namespace kqtest
