// Symbol dictionaries and text regions (arithmetic coding) through whole
// streams: our pixels must equal the page the instances draw and jbig2dec's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/codec/codec_test_util.h"
#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/huffman_symbol_encoder.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"
#include "tests/codec/jbig2/symbol_encoder.h"
#include "tests/codec/jbig2/symbol_fixtures.h"

namespace kqtest {
namespace {

// Each case encodes the same dictionary and glyphs under another set of text region options. The
// expected page is drawn from the instances themselves, never from decoded output, so an error
// shared by our encoder and decoder still has to get past jbig2dec.
TEST(Jbig2TextRegion, LayoutsAgreeWithSourceAndJbig2dec) {
  const std::vector<TestBitmap> glyphs = Glyphs(12, 7);
  const ByteVector dictionary = DirectDictionary(glyphs);
  struct Case {
    int log_strips, corner;
    bool transposed;
    int op, default_pixel, ds_offset;
    bool refine;
    int r_template;
  };
  // The rows reach strips of 1, 2, 4 and 8 lines, the four reference corners, and combination
  // operators 0 to 3. The offsets -16 and 15 are the two ends of the signed five-bit field that
  // holds SBDSOFFSET, so a wrong sign extension shows up here. The last three rows refine their
  // instances, in both refinement templates.
  const Case cases[] = {
      {0, 1, false, 0, 0, 0, false, 0},  {0, 0, false, 2, 0, 0, false, 0},
      {1, 2, false, 1, 1, 0, false, 0},  {2, 3, false, 3, 0, 0, false, 0},
      {3, 1, true, 3, 0, 0, false, 0},   {0, 0, true, 0, 0, -1, false, 0},
      {1, 2, true, 0, 0, 15, false, 0},  {2, 3, true, 2, 1, -16, false, 0},
      {0, 1, false, 0, 0, 3, true, 0},   {1, 0, true, 2, 0, 0, true, 1},
      {0, 3, false, 1, 1, -2, true, 1},
  };
  // A fixed start that goes up by one per case: the cases get different instances, yet a failing
  // one can be repeated exactly. Inserting a row changes the seeds of the rows after it.
  uint32_t seed = 100;
  for (const Case& c : cases) {
    TextRegionOptions options;
    options.log_strips = c.log_strips;
    options.reference_corner = c.corner;
    options.transposed = c.transposed;
    options.combination_operator = c.op;
    options.default_pixel = c.default_pixel;
    options.ds_offset = c.ds_offset;
    options.refine = c.refine;
    options.r_template = c.r_template;
    // Lines takes the options as well as the glyphs, so all fields have to be set before this
    // call. The same options then go to the encoder and to the expected page; if the three
    // differed, the comparison would mean nothing.
    const std::vector<TextInstance> instances = Lines(glyphs, options, seed++);
    const std::string label = "strips " + std::to_string(1 << c.log_strips) + " corner " +
                              std::to_string(c.corner) + (c.transposed ? " transposed" : "") +
                              " op " + std::to_string(c.op) + " dsoffset " +
                              std::to_string(c.ds_offset) + (c.refine ? " refined" : "");
    ExpectAllAgree(TextStream(dictionary, uint32_t(glyphs.size()), glyphs, instances, options),
                   ExpectedPage(glyphs, instances, options), label);
  }
}

// The length of a symbol ID code is the base-2 logarithm of the symbol count, rounded up. For one
// symbol that is 0 bits, so a decoder that reads at least one bit per ID loses its place in the
// coded data.
TEST(Jbig2TextRegion, SingleSymbolCodesNoIdBits) {
  const std::vector<TestBitmap> glyphs = Glyphs(1, 3);
  TextRegionOptions options;
  const std::vector<TextInstance> instances = Lines(glyphs, options, 5);
  ExpectAllAgree(TextStream(DirectDictionary(glyphs), 1, glyphs, instances, options),
                 ExpectedPage(glyphs, instances, options), "one symbol");
}


TEST(Jbig2SymbolDictionary, CodingsAgreeWithSourceAndJbig2dec) {
  const std::vector<TestBitmap> glyphs = Glyphs(8, 11);
  TextRegionOptions text;
  // Direct coding in every template, several symbols per height class.
  for (int gb_template = 0; gb_template < 4; gb_template++) {
    SymbolDictionaryOptions options;
    options.generic = NominalGeneric(gb_template);
    std::vector<TestBitmap> same_height;
    // The height change 9 - glyph.height brings the glyphs to a common height: one of 7 rows gets
    // 2 more. They can then share a single height class, which is what the Direct call below makes
    // of them.
    for (const TestBitmap& glyph : glyphs) same_height.push_back(Varied(glyph, 0, 9 - glyph.height, 1));
    // Widths inside a class are coded as differences from the previous symbol, so ascending order
    // keeps those differences at 0 or above. Sorting must come before the dictionary, the row of
    // instances and the expected page are made, because symbol IDs are positions in this vector.
    std::sort(same_height.begin(), same_height.end(),
              [](const TestBitmap& a, const TestBitmap& b) { return a.width < b.width; });
    const ByteVector dictionary = SymbolDictionaryData(
        {}, {Direct(same_height)}, std::vector<bool>(same_height.size(), true), options);
    const auto instances = Row(same_height.size(), same_height);
    ExpectAllAgree(TextStream(dictionary, uint32_t(same_height.size()), same_height, instances, text),
                   ExpectedPage(same_height, instances, text),
                   "template " + std::to_string(gb_template));
  }
  // Refinement of one symbol and aggregation of several, in both templates.
  for (int r_template = 0; r_template < 2; r_template++) {
    SymbolDictionaryOptions options;
    // With this flag the new symbols are coded through their parts, by refining or by placing
    // known symbols, instead of as direct bitmaps. That is why both symbols below fill in `parts`.
    options.refinement_aggregation = true;
    options.r_template = r_template;
    std::vector<TestBitmap> known;
    std::vector<std::vector<NewSymbol>> classes;
    // A refined symbol needs a reference: the first one refines from
    // nothing earlier, so the stream starts with an input dictionary.
    const ByteVector inputs = DirectDictionary({glyphs[0], glyphs[1]});
    known = {glyphs[0], glyphs[1]};
    NewSymbol refined;
    // Same size as glyphs[0], so the size differences of this refinement are 0, while the
    // horizontal offset of 1 set below makes the decoder look at a shifted reference.
    refined.bitmap = Varied(glyphs[0], 0, 0, 4);
    refined.parts = {TextInstance()};
    refined.parts[0].id = 0;
    refined.parts[0].rdx = 1;
    classes.push_back({refined});
    known.push_back(refined.bitmap);
    NewSymbol aggregate;
    TestBitmap drawn(glyphs[1].width + glyphs[2].width + 1,
                     std::max(glyphs[1].height, refined.bitmap.height));
    TextInstance first;
    first.id = 1;
    TextInstance second;
    // New symbols are numbered on from the inputs in coding order: the inputs have IDs 0 and 1, so
    // the refined symbol is 2. It can be used here only because its class is coded before the
    // aggregate's.
    second.id = 2;
    second.x = glyphs[1].width + 1;
    // This instance is refined once more while being placed, so the aggregate holds
    // `second.refined` and not the plain symbol 2. The drawing below has to use the same bitmap.
    second.refine = true;
    second.refined = Varied(refined.bitmap, -1, 1, 9);
    Draw(&drawn, glyphs[1], 0, 0, 0);
    Draw(&drawn, second.refined, second.x, 0, 0);
    aggregate.bitmap = drawn;
    aggregate.parts = {first, second};
    classes.push_back({aggregate});
    known.push_back(aggregate.bitmap);
    // Export the second input and both new symbols.
    const ByteVector dictionary =
        SymbolDictionaryData({glyphs[0], glyphs[1]}, classes, {false, true, true, true}, options);
    // Same order as the true flags in the export list above. The text region counts exported
    // symbols only, so here ID 0 is glyphs[1], 1 is the refined symbol and 2 the aggregate.
    std::vector<TestBitmap> exported = {glyphs[1], refined.bitmap, aggregate.bitmap};
    // The dictionary refers to segment 1 for its inputs. The text region below refers to segment 2
    // alone, because the one input it needs is exported again from there.
    std::vector<TestSegment> segments = {Segment(1, 0, inputs), Segment(2, 0, dictionary, {1})};
    const auto instances = Row(exported.size(), exported);
    TestSegment region =
        Segment(0, 6,
                TextRegionData(RegionInfo(kRegionWidth, kRegionHeight, kRegionX, kRegionY), 3,
                               exported, instances, text),
                {2});
    // The page goes after both dictionaries, since a segment may refer only to segments with lower
    // numbers. Numbers 1 and 2 are taken, which leaves 3 as the first free one.
    for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, 3))
      segments.push_back(segment);
    // jbig2dec refuses every dictionary of refinement template 0 ("adaptive
    // template pixel is out of field", even for the nominal pixels that it
    // takes in text regions), so only template 1 goes to it.
    const std::string label = "refinement template " + std::to_string(r_template);
    if (r_template == 0) {
      ExpectOursEquals(Sequential(segments), ExpectedPage(exported, instances, text), label);
    } else {
      ExpectAllAgree(Sequential(segments), ExpectedPage(exported, instances, text), label);
    }
  }
}

// Refinement/aggregate dictionaries in both codings: a symbol refined from
// one symbol (REFAGGNINST 1), perhaps one of no width refined all the same,
// and one aggregated from three instances in two strips, one of them a
// refined new symbol; each against the bitmap drawn here. Huffman-coded
// refinements may leave their sizes out (0): their data then ends where it
// decodes.
TEST(Jbig2SymbolDictionary, RefinementAndAggregationInBothCodings) {
  // All three glyphs are inputs and hold IDs 0 to 2, so new symbols start at 3.
  const std::vector<TestBitmap> glyphs = Glyphs(3, 91);
  const ByteVector inputs = DirectDictionary(glyphs);
  const int height = 12;
  // The empty symbol shifts the numbering. With it, the new symbols are empty 3, refined 4 and
  // aggregate 5; without it, refined is 3 and aggregate 4. The second part's ID, the export flags
  // and the exported bitmaps all follow this switch.
  for (const bool with_empty : {true, false}) {
    NewSymbol empty;
    // No columns, but still 12 rows: it shares a height class with `refined`, and the symbols of
    // one class have the same height.
    empty.bitmap = TestBitmap(0, height);
    empty.parts = {TextInstance()};
    empty.parts[0].id = 1;
    NewSymbol refined;
    // Two columns wider than its reference and brought to the class height of 12. Together with
    // the offsets 1 and -1 below, this gives the refinement a size change and a shift in both
    // directions.
    refined.bitmap = Varied(glyphs[0], 2, height - glyphs[0].height, 5);
    refined.parts = {TextInstance()};
    refined.parts[0].id = 0;
    refined.parts[0].rdx = 1;
    refined.parts[0].rdy = -1;
    TextInstance first;
    first.id = 2;
    TextInstance second;
    second.id = with_empty ? 4 : 3;  // `refined`, after the glyphs and `empty`
    second.x = glyphs[2].width + 1;
    second.refine = true;
    second.refined = Varied(refined.bitmap, -1, 1, 9);
    TextInstance third;
    third.id = 1;
    third.x = 2;
    // One blank row below the taller of the first two parts. The refined part is 12 + 1 = 13 rows
    // high, so unless glyphs[2] is taller still, the third part starts at row 14 and needs a strip
    // of its own.
    third.y = std::max(glyphs[2].height, second.refined.height) + 1;
    NewSymbol aggregate;
    // The smallest box around the parts: its right edge is the further one of the second and third
    // parts, and its bottom edge is that of the third, which lies lowest.
    aggregate.bitmap = TestBitmap(
        int(std::max(second.x + second.refined.width, third.x + glyphs[1].width)),
        int(third.y) + glyphs[1].height);
    Draw(&aggregate.bitmap, glyphs[2], first.x, first.y, 0);
    Draw(&aggregate.bitmap, second.refined, second.x, second.y, 0);
    Draw(&aggregate.bitmap, glyphs[1], third.x, third.y, 0);
    aggregate.parts = {first, second, third};
    // The aggregate forms the second height class, and classes are coded in ascending height, so
    // it has to be higher than the 12 rows of the first.
    ASSERT_GT(aggregate.bitmap.height, height);
    std::vector<std::vector<NewSymbol>> classes = {{refined}, {aggregate}};
    // One flag per input, then one per new symbol. Of the inputs only glyphs[0] goes on, so the
    // exported IDs differ from the IDs used inside the dictionary.
    std::vector<bool> exported = {true, false, false, true, true};
    std::vector<TestBitmap> exported_symbols = {glyphs[0], refined.bitmap, aggregate.bitmap};
    if (with_empty) {
      // In front of `refined`, so that widths ascend inside the class and the IDs chosen above
      // hold. The extra export flag may go at the end because the flags of the new symbols are all
      // true; the bitmap, however, must sit at index 1, between glyphs[0] and `refined`.
      classes[0].insert(classes[0].begin(), empty);
      exported.push_back(true);
      exported_symbols.insert(exported_symbols.begin() + 1, empty.bitmap);
    }
    TextRegionOptions text;
    const auto instances = Row(exported_symbols.size(), exported_symbols);
    enum Coding { kArithmetic, kHuffman, kHuffmanWithoutSizes };
    // Three codings times two refinement templates, run with and without the empty symbol, make
    // twelve streams. They share the symbols and the expected layout, so a single failing label
    // points at a coding or a template.
    for (const Coding coding : {kArithmetic, kHuffman, kHuffmanWithoutSizes}) {
      for (int r_template = 0; r_template < 2; r_template++) {
        ByteVector dictionary;
        if (coding != kArithmetic) {
          HuffmanDictionaryOptions options;
          options.refinement_aggregation = true;
          options.r_template = r_template;
          options.refinement_sizes = coding == kHuffman;
          dictionary = HuffmanSymbolDictionaryData(glyphs, classes, exported, options);
        } else {
          SymbolDictionaryOptions options;
          options.refinement_aggregation = true;
          options.r_template = r_template;
          dictionary = SymbolDictionaryData(glyphs, classes, exported, options);
        }
        std::vector<TestSegment> segments = {Segment(1, 0, inputs),
                                             Segment(2, 0, dictionary, {1})};
        TestSegment region =
            Segment(0, 6,
                    TextRegionData(TextRegionInfo(), uint32_t(exported_symbols.size()),
                                   exported_symbols, instances, text),
                    {2});
        for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, 3))
          segments.push_back(segment);
        const std::string label =
            std::string(coding == kArithmetic ? "arithmetic"
                        : coding == kHuffman  ? "Huffman"
                                              : "Huffman without sizes") +
            ", refinement template " + std::to_string(r_template) +
            (with_empty ? ", a symbol of no width" : "");
        const ByteVector stream = Sequential(segments);
        const TestBitmap expected = ExpectedPage(exported_symbols, instances, text);
        // Neither oracle reads a refined symbol of no width (jbig2dec:
        // "failed to create zero sized image"; poppler skips its values);
        // jbig2dec refuses refinement template 0 in dictionaries and stops on
        // Huffman aggregation.
        if (with_empty) {
          ExpectOursEquals(stream, expected, label);
        } else if (coding == kArithmetic && r_template == 1) {
          ExpectAllAgree(stream, expected, label);
        } else {
          ExpectOursAndPopplerAgree(stream, expected, label);
        }
      }
    }
  }
}

// A text region numbers its symbols through the dictionaries it refers to, in the order of
// reference. With {1, 2} the global glyphs are IDs 0 to 2 and the page's are 3 to 5, which is the
// order of `glyphs`; swapping the references would draw the wrong symbols.
TEST(Jbig2SymbolDictionary, InputsFromGlobalAndPageDictionaries) {
  const std::vector<TestBitmap> glyphs = Glyphs(6, 21);
  const std::vector<TestBitmap> global_glyphs(glyphs.begin(), glyphs.begin() + 3);
  const std::vector<TestBitmap> page_glyphs(glyphs.begin() + 3, glyphs.end());
  // Kept as a separate stream and handed over on its own in the last argument below. Its segment
  // has number 1 and the page's dictionary has 2, because the two streams share one numbering.
  const ByteVector globals = Sequential({Segment(1, 0, DirectDictionary(global_glyphs))});
  TextRegionOptions text;
  const auto instances = Row(glyphs.size(), glyphs);
  std::vector<TestSegment> segments = {Segment(2, 0, DirectDictionary(page_glyphs))};
  TestSegment region = Segment(
      0, 6,
      TextRegionData(RegionInfo(kRegionWidth, kRegionHeight, kRegionX, kRegionY), 6, glyphs,
                     instances, text),
      {1, 2});
  for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, 3))
    segments.push_back(segment);
  ExpectAllAgree(Sequential(segments), ExpectedPage(glyphs, instances, text), "globals", globals);
}

// A symbol dictionary's data part (template 1, `flags` added) whose coded
// data `code` writes through IADH, IADW, IAEX and IAAI.
ByteVector CraftedDictionary(uint32_t flags, uint32_t export_count, uint32_t new_count,
                             const std::function<void(MqEncoder*, IntEncoder*)>& code) {
  // The arithmetic coder's contexts lie in one array: the generic region's first, then 1024 more,
  // then kIntContexts for each of the four integer coders, then the text coder's. Overlapping
  // ranges would mix their statistics and spoil the coded data.
  const size_t generic = GenericContextCount(1);
  MqEncoder mq(generic + 1024 + 4 * kIntContexts + TextCoder::ContextCount(8));
  std::vector<IntEncoder> ints;
  for (size_t i = 0; i < 4; i++) ints.emplace_back(&mq, generic + 1024 + i * kIntContexts);
  // The counts in the header come from the arguments and are not compared with what `code` writes.
  // The tests rely on this to announce more symbols than the data holds.
  code(&mq, ints.data());
  ByteVector data;
  // Bits 10 and 11 of the flags hold the generic template, here 1. That template has a single
  // adaptive pixel, whose two signed bytes follow: 3 and 0xFF, which is (3, -1).
  PutU16(&data, flags | 1u << 10);
  data.push_back(3);
  data.push_back(0xFF);
  // Bit 1 announces refinement and aggregate coding. The header then carries two more adaptive
  // pixels, both at (-1, -1) here.
  if (flags & 2) data.insert(data.end(), 4, 0xFF);  // SDRAT of refinement template 0
  PutU32(&data, export_count);
  PutU32(&data, new_count);
  const ByteVector coded = mq.Finish(true);
  data.insert(data.end(), coded.begin(), coded.end());
  return data;
}

// Indexes into the `ints` that CraftedDictionary passes to its callback, in the order IADH, IADW,
// IAEX, IAAI.
enum { kDh, kDw, kEx, kAi };


TEST(Jbig2SymbolDictionary, LimitsAndBrokenData) {
  // `count` symbols of no area, none exported.
  auto empty_symbols = [](uint32_t count) {
    // One height class of height 0 with `count` width differences of 0, closed by the out-of-band
    // value. Export runs begin with symbols that are not exported, so the first run of `count`
    // leaves all of them out.
    return CraftedDictionary(0, 0, count, [count](MqEncoder*, IntEncoder* ints) {
      ints[kDh].Encode(0);
      for (uint32_t i = 0; i < count; i++) ints[kDw].Encode(0);
      ints[kDw].EncodeOob();
      ints[kEx].Encode(count);
      ints[kEx].Encode(0);
    });
  };
  // One white 2x2 symbol with the export runs chosen by the caller. Runs alternate between skipped
  // and exported symbols: {0, 1} skips none and exports the one there is, while {0, 2} runs past
  // the total of 1.
  auto one_symbol_exporting = [](std::vector<int64_t> runs) {
    return CraftedDictionary(0, 1, 1, [runs](MqEncoder* mq, IntEncoder* ints) {
      ints[kDh].Encode(2);
      ints[kDw].Encode(2);
      // Must be coded with template 1, the one CraftedDictionary writes into the header.
      EncodeGenericRegion(mq, TestBitmap(2, 2), NominalGeneric(1));
      ints[kDw].EncodeOob();
      for (int64_t run : runs) ints[kEx].Encode(run);
    });
  };
  struct Case {
    const char* name;
    ByteVector data;
    int result;
    std::string error;
  };
  // The first two rows stand on either side of the limit: 65535 new symbols decode, 65536 are
  // refused with -6. Both streams are built the same way, so the count alone makes the difference.
  const Case cases[] = {
      {"65535 new symbols", empty_symbols(65535), 0, ""},
      {"65536 new symbols", empty_symbols(65536), -6,
       "symbol dictionary segment : too many export/new symbols."},
      {"65536 export symbols", CraftedDictionary(0, 65536, 0, [](MqEncoder*, IntEncoder*) {}), -6,
       "symbol dictionary segment : too many export/new symbols."},
      {"HCHEIGHT below 0",
       CraftedDictionary(0, 0, 1, [](MqEncoder*, IntEncoder* ints) { ints[kDh].Encode(-1); }), -3,
       "symbol dictionary decoding procedure (arith): invalid HCHEIGHT value."},
      {"export run ending at the total", one_symbol_exporting({0, 1}), 0, ""},
      {"export run beyond the total", one_symbol_exporting({0, 2}), -3,
       "symbol dictionary decoding procedure (arith): Invalid EXRUNLENGTH value."},
      {"IAAI asking for 2^31 - 1 instances",
       CraftedDictionary(2, 0, 1, [](MqEncoder*, IntEncoder* ints) {
         ints[kDh].Encode(4);
         ints[kDw].Encode(4);
         ints[kAi].Encode(2147483647);
       }),
       // Whatever the data after it decodes to, it ends promptly.
       -3, "text region decoding procedure (arith): "},
      {"refinement of an unknown symbol",
       CraftedDictionary(2, 0, 1, [](MqEncoder* mq, IntEncoder* ints) {
         // One instance means refinement of a single symbol. There are no inputs and this is the
         // first new symbol, so no ID can name a known one, whatever the following bits decode to.
         ints[kDh].Encode(4);
         ints[kDw].Encode(4);
         ints[kAi].Encode(1);
         (void)mq;
       }),
       -3, "symbol dictionary decoding procedure (arith): refinement references unknown symbol "},
      {"header cut short", ByteVector{0, 0, 3}, -2,
       "symbol dictionary segment : data header too short."},
  };
  for (const Case& c : cases) {
    const Jbig2Outcome outcome = DecodeDictionaryPage(c.data);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    // An empty text marks the rows that must succeed; for them only the result code counts.
    if (c.error.empty()) continue;
    ASSERT_FALSE(outcome.errors.empty()) << c.name;
    // rfind with position 0 can match at the start only, so this is a prefix test. It lets a
    // message end in values that the table doesn't spell out.
    EXPECT_EQ(outcome.errors.front().rfind(c.error, 0), 0u) << c.name;
  }
}

TEST(Jbig2SymbolDictionary, ExportTablesCountAgainstTheBudget) {
  // Ten dictionaries each exporting 65535 absent symbols from a few bytes:
  // their tables and records last to the end, so the budget stops the pile.
  std::vector<TestSegment> segments = {Segment(0, 48, PageInfoData(8, 8))};
  const ByteVector absent_symbols =
      CraftedDictionary(0, 65535, 0, [](MqEncoder*, IntEncoder*) {});
  for (uint32_t i = 1; i <= 10; i++) segments.push_back(Segment(i, 0, absent_symbols));
  // Has to exist before the decoder runs, so that its peak covers the whole decode.
  InstalledTestAllocator allocator;
  // The budget is 8 MiB. The peak checked below may reach twice that, 16 MiB, which leaves room
  // for memory that isn't charged to the budget but still catches tables that pile up freely.
  const Jbig2Outcome outcome = DecodeOurs(Sequential(segments), kJbig2Embedded, {}, 8 << 20);
  EXPECT_EQ(outcome.result, -3);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_EQ(outcome.errors.front(),
            "symbol dictionary decoding procedure (arith): out of memory budget.");
  EXPECT_LT(allocator.peak_bytes, size_t(16) << 20);
}

TEST(Jbig2SymbolDictionary, InheritedContextsMustMatchTheirDictionary) {
  const std::vector<TestBitmap> glyphs = Glyphs(2, 5);
  SymbolDictionaryOptions retaining;
  retaining.contexts_retained = true;
  const ByteVector first =
      SymbolDictionaryData({}, {{{glyphs[0], {}}}, {{glyphs[1], {}}}}, {true, true}, retaining);
  SymbolDictionaryOptions inheriting;
  inheriting.contexts_used = true;
  inheriting.generic = NominalGeneric(1);  // sized for another template
  const ByteVector second = SymbolDictionaryData({}, {{{glyphs[0], {}}}}, {true}, inheriting);
  // The reference to segment 1 makes the first dictionary the source of the contexts that the
  // second one asks for.
  std::vector<TestSegment> segments = {Segment(1, 0, first), Segment(2, 0, second, {1})};
  for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {}, 3))
    segments.push_back(segment);
  const Jbig2Outcome outcome = DecodeOurs(Sequential(segments));
  EXPECT_EQ(outcome.result, -3);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_EQ(outcome.errors.front(), "symbol dictionary segment : retained contexts don't match.");
}

// Empty parts mean direct coding. The glyphs aren't sorted, so symbol IDs equal positions in the
// given vector, and callers can use that same vector for the text region.
std::vector<std::vector<NewSymbol>> OnePerClass(const std::vector<TestBitmap>& glyphs) {
  std::vector<std::vector<NewSymbol>> classes;
  for (const TestBitmap& glyph : glyphs) classes.push_back({{glyph, {}}});
  return classes;
}

TEST(Jbig2SymbolDictionary, InheritedContextsContinueTheStatistics) {
  const std::vector<TestBitmap> glyphs = Glyphs(6, 15);
  const std::vector<TestBitmap> first(glyphs.begin(), glyphs.begin() + 3);
  const std::vector<TestBitmap> second(glyphs.begin() + 3, glyphs.end());
  // Carries the adaptive statistics between the two SymbolDictionaryData calls, so the retaining
  // dictionary has to be encoded before the inheriting one.
  MqEncoder carried(1);
  SymbolDictionaryOptions retaining;
  retaining.contexts_retained = true;
  const ByteVector first_data =
      SymbolDictionaryData({}, OnePerClass(first), std::vector<bool>(3, true), retaining, -1,
                           &carried);
  // The second refers to the first, so the first's symbols are its inputs.
  SymbolDictionaryOptions inheriting;
  inheriting.contexts_used = true;
  // The flags cover the three inputs, then the three new symbols. Leaving the inputs out keeps
  // them from appearing twice in the text region, which refers to both dictionaries and so sees
  // the first's as 0 to 2 and the second's as 3 to 5.
  const ByteVector second_data =
      SymbolDictionaryData(first, OnePerClass(second), {false, false, false, true, true, true},
                           inheriting, -1, &carried);
  std::vector<TestSegment> segments = {Segment(1, 0, first_data),
                                       Segment(2, 0, second_data, {1})};
  TextRegionOptions text;
  const auto instances = Row(glyphs.size(), glyphs);
  TestSegment region =
      Segment(0, 6, TextRegionData(TextRegionInfo(), 6, glyphs, instances, text), {1, 2});
  for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, 3))
    segments.push_back(segment);
  // Neither oracle carries contexts from one dictionary to the next
  // (jbig2dec says it does not; poppler's pixels differ), so only the
  // source can judge.
  ExpectOursEquals(Sequential(segments), ExpectedPage(glyphs, instances, text), "inherited");
}

TEST(Jbig2TextRegion, AbsentSymbolsComposeNothingButMoveOn) {
  // Symbol 1 has width 0; export entry 3 is left unfilled.
  const std::vector<TestBitmap> glyphs = Glyphs(2, 9);
  const TestBitmap empty(0, glyphs[0].height);
  const ByteVector dictionary =
      SymbolDictionaryData({}, {{{glyphs[0], {}}}, {{empty, {}}}, {{glyphs[1], {}}}},
                           {true, true, true}, {}, 4);
  // What the encoder and the expected page see for the four IDs. The default bitmap at index 3
  // stands for the unfilled export entry.
  const std::vector<TestBitmap> symbols = {glyphs[0], empty, glyphs[1], TestBitmap()};
  std::vector<TextInstance> instances;
  for (uint32_t id : {0u, 1u, 3u, 2u, 1u, 0u}) {
    TextInstance instance;
    instance.id = id;
    // Steps of 12 columns whatever the width, so the instances lie at 0, 12, 24, 36, 48 and 60. A
    // symbol of width 0 at 12 leaves CURS at 11, and with no extra offset the next coded gap is
    // 13. A decoder that skipped this update would shift the later glyphs.
    instance.x = instances.empty() ? 0 : instances.back().x + 12;
    instances.push_back(instance);
  }
  // Each instance moves CURS by its own width - 1 plus the coded gap.
  TextRegionOptions options;
  ExpectOursEquals(TextStream(dictionary, 4, symbols, instances, options),
                   ExpectedPage(symbols, instances, options), "absent symbols");
}

TEST(Jbig2TextRegion, BrokenDataFailsCleanly) {
  const std::vector<TestBitmap> glyphs = Glyphs(3, 13);
  const ByteVector dictionary = DirectDictionary(glyphs);
  const ByteVector info = RegionInfo(kRegionWidth, kRegionHeight, 0, 0);
  // A valid region header and flags of 0, then the largest possible instance count over three
  // bytes of coded data. Decoding has to end with an error instead of working through four billion
  // instances.
  ByteVector endless = info;
  PutU16(&endless, 0);
  PutU32(&endless, 0xFFFFFFFF);
  endless.insert(endless.end(), {0x12, 0x34, 0x56});
  TextRegionOptions options;
  TextInstance beyond;
  beyond.id = 3;  // three symbols: 2 bits of ID reach 3
  // The encoder needs a bitmap for ID 3, so it gets a fourth glyph. The symbol count passed to it
  // stays 3, as in the dictionary, and so the decoder meets an ID equal to the count.
  std::vector<TestBitmap> with_extra = glyphs;
  with_extra.push_back(glyphs[0]);
  struct Case {
    const char* name;
    ByteVector text;
    int result;
    std::string error;
  };
  const Case cases[] = {
      {"SBNUMINSTANCES 0xFFFFFFFF over three bytes", endless, -3,
       "text region decoding procedure (arith): "},
      {"symbol ID out of range", TextRegionData(info, 3, with_extra, {beyond}, options), -3,
       "text region decoding procedure (arith): symbol id out of range.(3/3)"},
      {"header cut short", ByteVector(info.begin(), info.end() - 2), -2,
       "text region segment : data header too short."},
  };
  for (const Case& c : cases) {
    // The dictionary is the same sound one in each case, so an error can be put down to the text
    // region.
    const Jbig2Outcome outcome = DecodeDictionaryPage(dictionary, c.text);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    ASSERT_FALSE(outcome.errors.empty()) << c.name;
    EXPECT_EQ(outcome.errors.front().rfind(c.error, 0), 0u) << c.name << ": " << outcome.errors.front();
  }
}

}  // namespace
}  // namespace kqtest
