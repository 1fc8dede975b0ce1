// Huffman-coded symbol dictionaries and text regions through whole streams:
// standard and user tables, symbol ID tables, collective bitmaps plain and
// MMR, refinement and aggregation. Our pixels must equal the page the
// instances draw and jbig2dec's, or poppler's where jbig2dec cannot follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/codec/jbig2/huffman_symbol_encoder.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"
#include "tests/codec/jbig2/symbol_fixtures.h"

namespace kqtest {
namespace {

// Code lengths of a symbol ID table: symbols the instances never use get
// none (runs of zeros), the others one length, every fifth one bit more.
std::vector<int> IdLengths(size_t count, const std::vector<TextInstance>& instances) {
  // Finds the shortest length whose 2^length codes cover the used symbols, at least 1 because 0
  // means no code. Twelve used symbols give length 4 (16 codes); used ones at indexes 15, 20 and
  // 25 get 5. A longer code takes up less code space, so the lengths still form a valid prefix
  // code. Instance IDs must be below `count`.
  std::vector<bool> used(count, false);
  size_t used_count = 0;
  for (const TextInstance& instance : instances) {
    if (!used[instance.id]) used_count++;
    used[instance.id] = true;
  }
  int length = 1;
  while ((size_t{1} << length) < used_count) length++;
  std::vector<int> lengths(count, 0);
  for (size_t i = 0; i < count; i++) {
    if (used[i]) lengths[i] = length + (i % 5 == 0 ? 1 : 0);
  }
  return lengths;
}

// Moves the instances inside the region, where poppler (the referee of
// refined instances) agrees on clipping, and leaves unrefined those whose
// refinement would have no pixels to code.
void Inside(std::vector<TextInstance>* instances) {
  // The shift by 8 brings in instances that start a little left of or above the region. One with
  // an empty refined bitmap falls back to its plain symbol. This has to happen before encoding and
  // ExpectedPage, which both read the changed list.
  for (TextInstance& instance : *instances) {
    instance.x += 8;
    instance.y += 8;
    if (instance.refined.width == 0 || instance.refined.height == 0) instance.refine = false;
  }
}

// Flags of the text region's Huffman tables.
uint32_t TableFlags(uint32_t fs, uint32_t ds, uint32_t dt, uint32_t refinement, uint32_t rsize) {
  // Two bits per selector, in the order FS, DS, DT, RDW, RDH, RDX, RDY, then one bit for RSIZE at
  // bit 14. The four refinement selectors share one value. TableFlags(3, 3, 3, 3, 1) gives 0x7FFF;
  // TableFlags(1, 2, 2, 0, 0) gives 1 + 8 + 32 = 0x29. Values above 3 would run into the next
  // field.
  return fs | ds << 2 | dt << 4 | refinement << 6 | refinement << 8 | refinement << 10 |
         refinement << 12 | rsize << 14;
}

// Ranges of 2^range_bits from `low` upward to `high`, with lower, upper and
// out-of-band lines.
UserTable Table(int32_t low, int32_t high, int prefix, int range, int count) {
  // The lines must fill the range exactly: count × 2^range = high - low, as in Table(-256, 256, 3,
  // 7, 4) with 4 × 128 = 512. The prefix codes take (count + 2) / 2^prefix of the code space, here
  // 6/8, so a larger count needs a longer prefix.
  UserTable table;
  table.oob = true;
  table.low = low;
  table.high = high;
  table.prefix_lengths.assign(size_t(count), prefix);
  table.range_lengths.assign(size_t(count), range);
  table.lower_prefix = prefix + 1;
  table.upper_prefix = prefix + 1;
  table.oob_prefix = prefix;
  return table;
}

// A crafted segment's data and what decoding it gives: the result and the
// first error, none when `error` is empty.
struct CraftedCase {
  const char* name;
  ByteVector data;
  int result;
  std::string error;
};

void ExpectOutcome(const Jbig2Outcome& outcome, const CraftedCase& c) {
  EXPECT_EQ(outcome.result, c.result) << c.name;
  // Here an empty string demands that no error was logged at all, so a successful case that logs
  // something fails. errors.front() is evaluated when the check fails, and by then the list is not
  // empty.
  if (c.error.empty()) {
    EXPECT_TRUE(outcome.errors.empty()) << c.name << ": " << outcome.errors.front();
    return;
  }
  ASSERT_FALSE(outcome.errors.empty()) << c.name;
  EXPECT_EQ(outcome.errors.front(), c.error) << c.name;
}

TEST(Jbig2HuffmanTextRegion, TablesAndLayoutsAgreeWithSourceAndOracles) {
  // Forty symbols, most of them unused, so that the ID table has runs.
  const std::vector<TestBitmap> glyphs = Glyphs(40, 31);
  // Symbols 14 to 25 are the ones the instances may use, which leaves at least 14 unused symbols
  // on both sides of them in the ID table.
  const std::vector<TestBitmap> used(glyphs.begin() + 14, glyphs.begin() + 26);
  const ByteVector dictionary = DirectDictionary(glyphs);
  struct Case {
    uint32_t fs, ds, dt, refinement;
    int log_strips, corner;
    bool transposed;
    int op, default_pixel, ds_offset;
    bool refine;
    int r_template;
  };
  // The cases cover the four corners, strips of 1 to 8 rows and both orders of axes. An offset of
  // 15 is the largest a signed 5-bit field holds. The sixth is the one case with refinement
  // selector 0, so the filter on size deltas below acts there alone.
  const Case cases[] = {
      {0, 0, 0, 1, 0, 1, false, 0, 0, 0, false, 0},
      {1, 1, 1, 1, 1, 0, false, 2, 1, 0, false, 0},
      {0, 2, 2, 1, 2, 2, true, 3, 0, -1, false, 0},
      {1, 0, 1, 1, 3, 3, true, 1, 1, 15, false, 0},
      {0, 1, 0, 1, 0, 1, false, 0, 0, 4, true, 1},
      {1, 2, 2, 0, 1, 3, false, 1, 0, 2, true, 1},
      {0, 0, 0, 1, 2, 0, true, 0, 0, 0, true, 0},
  };
  uint32_t seed = 500;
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
    std::vector<TextInstance> instances = Lines(used, options, seed++);
    for (TextInstance& instance : instances) {
      // Read before the ID is shifted: until then the ID indexes `used`, afterwards the full list
      // of forty that the encoder and ExpectedPage take.
      const TestBitmap& symbol = used[instance.id];
      // B.14 codes refinement deltas of -2 to 2 only.
      if (c.refinement == 0 && instance.refine &&
          (std::abs(instance.refined.width - symbol.width) > 2 ||
           std::abs(instance.refined.height - symbol.height) > 2))
        instance.refine = false;
      instance.id += 14;
    }
    if (c.refine) Inside(&instances);
    const std::string label = "tables " + std::to_string(c.fs) + std::to_string(c.ds) +
                              std::to_string(c.dt) + std::to_string(c.refinement) + " strips " +
                              std::to_string(1 << c.log_strips) + " corner " +
                              std::to_string(c.corner) + (c.transposed ? " transposed" : "") +
                              (c.refine ? " refined" : "");
    const TextHuffmanTables tables =
        SelectTextTables(TableFlags(c.fs, c.ds, c.dt, c.refinement, 0));
    const ByteVector text = HuffmanTextRegionData(TextRegionInfo(), glyphs, instances, options,
                                                  tables, IdLengths(glyphs.size(), instances));
    // jbig2dec leaves refined instances of Huffman regions the same whatever
    // their refinement data says, so poppler referees those.
    const ByteVector stream = TextStreamWith(dictionary, text);
    if (c.refine) {
      ExpectOursAndPopplerAgree(stream, ExpectedPage(glyphs, instances, options), label);
    } else {
      ExpectAllAgree(stream, ExpectedPage(glyphs, instances, options), label);
    }
  }
}

TEST(Jbig2HuffmanTextRegion, UserTablesForEverySelectorAgreeWithSourceAndOracles) {
  const std::vector<TestBitmap> glyphs = Glyphs(6, 41);
  const ByteVector dictionary = DirectDictionary(glyphs);
  // One table per selector, in the order FS, DS, DT, RDW, RDH, RDX, RDY,
  // RSIZE, each different so that a table taken out of turn shows.
  const std::vector<UserTable> user = {
      Table(-256, 256, 3, 7, 4), Table(-64, 64, 3, 5, 4),  Table(-32, 96, 3, 5, 4),
      Table(-8, 8, 3, 2, 4),     Table(-4, 4, 3, 1, 4),    Table(-4, 12, 3, 2, 4),
      Table(-16, 16, 3, 3, 4),   Table(0, 4096, 5, 8, 16),
  };
  std::vector<HuffmanTableCoder> coders;
  for (const UserTable& table : user) coders.push_back(table.Coder());
  for (bool refine : {false, true}) {
    TextRegionOptions options;
    options.refine = refine;
    options.r_template = 1;
    options.log_strips = 1;
    std::vector<TextInstance> instances = Lines(glyphs, options, 43);
    Inside(&instances);
    // Without refinement only the first three tables are segments.
    const size_t count = refine ? user.size() : 3;
    std::vector<ByteVector> segments;
    std::vector<const HuffmanTableCoder*> pointers;
    // The table segments and the encoder's coders are filled in the same order. The decoder hands
    // out user tables, in their order of reference, to the selectors that ask for one, so a swap
    // here would make it read FS with the DS table.
    for (size_t i = 0; i < count; i++) {
      segments.push_back(user[i].SegmentData());
      pointers.push_back(&coders[i]);
    }
    // 0x7FFF asks for a user table at all eight selectors, 0x3F at FS, DS and DT. With the
    // refinement selectors at 3 in the plain pass too, the decoder would look for tables that are
    // not there.
    const uint32_t flags = refine ? TableFlags(3, 3, 3, 3, 1) : TableFlags(3, 3, 3, 0, 0);
    const ByteVector text =
        HuffmanTextRegionData(TextRegionInfo(), glyphs, instances, options,
                              SelectTextTables(flags, pointers),
                              IdLengths(glyphs.size(), instances));
    const ByteVector stream = TextStreamWith(dictionary, text, segments);
    const TestBitmap expected = ExpectedPage(glyphs, instances, options);
    if (refine) {
      ExpectOursAndPopplerAgree(stream, expected, "user tables, refined");
    } else {
      ExpectAllAgree(stream, expected, "user tables");
    }
  }
}

// A dictionary of new symbols in height classes of several widths.
std::vector<std::vector<NewSymbol>> HeightClasses(const std::vector<TestBitmap>& glyphs) {
  std::vector<TestBitmap> sorted = glyphs;
  // Classes go up in height, and glyphs of one height must share a class, because B.4 codes height
  // steps from 1 and has no step of 0. Within a class the widths go up too, as B.2 codes steps
  // from 0.
  std::sort(sorted.begin(), sorted.end(), [](const TestBitmap& a, const TestBitmap& b) {
    return a.height != b.height ? a.height < b.height : a.width < b.width;
  });
  std::vector<std::vector<NewSymbol>> classes;
  for (const TestBitmap& glyph : sorted) {
    if (classes.empty() || classes.back().front().bitmap.height != glyph.height)
      classes.emplace_back();
    classes.back().push_back({glyph, {}});
  }
  return classes;
}

// Lists the symbols in the order the dictionary decodes them, which is the order of their IDs and
// of the export flags. Sorting has changed that order, so callers take symbols from here and not
// from the glyphs they started with.
std::vector<TestBitmap> Flatten(const std::vector<std::vector<NewSymbol>>& classes) {
  std::vector<TestBitmap> symbols;
  for (const auto& height_class : classes) {
    for (const NewSymbol& symbol : height_class) symbols.push_back(symbol.bitmap);
  }
  return symbols;
}

TEST(Jbig2HuffmanSymbolDictionary, CollectiveBitmapsAndTablesAgreeWithSourceAndJbig2dec) {
  const std::vector<std::vector<NewSymbol>> classes = HeightClasses(Glyphs(16, 51));
  const std::vector<TestBitmap> symbols = Flatten(classes);
  const UserTable user_dh = Table(-20, 44, 3, 4, 4);
  const UserTable user_dw = Table(-8, 24, 3, 3, 4);
  const UserTable user_bmsize = Table(0, 1024, 4, 8, 4);
  // The order DH, DW, BMSIZE has to be the same here, in options.user and in the table segments,
  // since tables are matched to selectors by position.
  const HuffmanTableCoder coders[] = {user_dh.Coder(), user_dw.Coder(), user_bmsize.Coder()};
  struct Case {
    const char* name;
    bool mmr;
    int dh, dw;
    bool bmsize_user;
  };
  const Case cases[] = {
      {"plain rows, B.4 and B.2", false, 0, 0, false},
      {"MMR, B.5 and B.3", true, 1, 1, false},
      {"MMR, user tables", true, 3, 3, true},
  };
  for (const Case& c : cases) {
    HuffmanDictionaryOptions options;
    options.mmr = c.mmr;
    options.dh_selector = c.dh;
    options.dw_selector = c.dw;
    options.bmsize_user = c.bmsize_user;
    std::vector<ByteVector> tables;
    if (c.dh == 3) {
      options.user = {&coders[0], &coders[1], &coders[2]};
      tables = {user_dh.SegmentData(), user_dw.SegmentData(), user_bmsize.SegmentData()};
    }
    // Export every other symbol.
    std::vector<bool> exported;
    std::vector<TestBitmap> exported_symbols;
    for (size_t i = 0; i < symbols.size(); i++) {
      // Of 16 symbols this exports 0, 2 and so on to 14, and also 15, nine in all. The text region
      // sees just these, renumbered from 0, so a decoder that ignored the export flags would draw
      // other symbols.
      exported.push_back(i % 2 == 0 || i + 1 == symbols.size());
      if (exported.back()) exported_symbols.push_back(symbols[i]);
    }
    const ByteVector dictionary = HuffmanSymbolDictionaryData({}, classes, exported, options);
    std::vector<TestSegment> segments;
    std::vector<uint32_t> referred;
    for (const ByteVector& table : tables) {
      referred.push_back(uint32_t(segments.size() + 1));
      segments.push_back(Segment(referred.back(), 53, table));
    }
    const uint32_t number = uint32_t(segments.size() + 1);
    segments.push_back(Segment(number, 0, dictionary, referred));
    TextRegionOptions text;
    const auto instances = Row(exported_symbols.size(), exported_symbols);
    TestSegment region =
        Segment(0, 6,
                TextRegionData(TextRegionInfo(), uint32_t(exported_symbols.size()),
                               exported_symbols, instances, text),
                {number});
    for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, number + 1))
      segments.push_back(segment);
    ExpectAllAgree(Sequential(segments), ExpectedPage(exported_symbols, instances, text), c.name);
  }
}

// jbig2dec stops on Huffman aggregation ("ran off the end of the entries
// table"), so poppler referees.
TEST(Jbig2HuffmanSymbolDictionary, RefinementAndAggregationAgreeWithSourceAndPoppler) {
  const std::vector<TestBitmap> glyphs = Glyphs(4, 61);
  const ByteVector inputs = DirectDictionary({glyphs[0], glyphs[1]});
  NewSymbol refined;
  refined.bitmap = Varied(glyphs[0], 0, 0, 4);
  refined.parts = {TextInstance()};
  refined.parts[0].id = 0;
  refined.parts[0].rdx = -1;
  refined.parts[0].rdy = 1;
  TextInstance first;
  first.id = 1;
  TextInstance second;
  // IDs 0 and 1 are the two inputs, so 2 is the first symbol the dictionary itself adds: an
  // aggregate may draw on symbols of its own dictionary, not just on inherited ones.
  second.id = 2;
  second.x = glyphs[1].width + 1;
  second.refine = true;
  second.refined = Varied(refined.bitmap, -1, 1, 9);
  NewSymbol aggregate;
  aggregate.bitmap = TestBitmap(second.x + second.refined.width,
                                std::max(glyphs[1].height, second.refined.height) + 1);
  Draw(&aggregate.bitmap, glyphs[1], 0, 0, 0);
  Draw(&aggregate.bitmap, second.refined, second.x, 0, 0);
  aggregate.parts = {first, second};
  std::vector<std::vector<NewSymbol>> classes = {{refined}, {aggregate}};
  if (aggregate.bitmap.height < refined.bitmap.height) std::swap(classes[0], classes[1]);
  HuffmanDictionaryOptions options;
  options.refinement_aggregation = true;
  options.r_template = 1;
  options.dh_selector = 1;  // B.5 takes the second class's height down as well as up
  // Glyph 0 is not exported although a new symbol is refined from it. The region's IDs 0 to 2 are
  // therefore glyph 1 and the two new symbols in class order.
  const ByteVector dictionary =
      HuffmanSymbolDictionaryData({glyphs[0], glyphs[1]}, classes, {false, true, true, true},
                                  options);
  const std::vector<TestBitmap> exported = {glyphs[1], classes[0][0].bitmap,
                                            classes[1][0].bitmap};
  std::vector<TestSegment> segments = {Segment(1, 0, inputs), Segment(2, 0, dictionary, {1})};
  TextRegionOptions text;
  const auto instances = Row(exported.size(), exported);
  TestSegment region = Segment(
      0, 6, TextRegionData(TextRegionInfo(), 3, exported, instances, text), {2});
  for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, 3))
    segments.push_back(segment);
  ExpectOursAndPopplerAgree(Sequential(segments), ExpectedPage(exported, instances, text),
                 "refinement and aggregation");
}

TEST(Jbig2HuffmanSymbolDictionary, InheritedRefinementContextsContinueTheStatistics) {
  const std::vector<TestBitmap> glyphs = Glyphs(3, 81);
  // Each dictionary refines every symbol of the one it refers to.
  auto refining = [](const std::vector<TestBitmap>& inputs, uint32_t seed) {
    // IDs are set before sorting, so a symbol keeps its reference to input i when its class moves.
    // Heights may repeat, giving steps of 0 between classes; B.5, chosen below with dh_selector 1,
    // can code those.
    std::vector<std::vector<NewSymbol>> classes;
    for (uint32_t i = 0; i < inputs.size(); i++) {
      NewSymbol symbol;
      symbol.bitmap = Varied(inputs[i], 0, 0, seed + i);
      symbol.parts = {TextInstance()};
      symbol.parts[0].id = i;
      classes.push_back({symbol});
    }
    std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) {
      return a[0].bitmap.height < b[0].bitmap.height;
    });
    return classes;
  };
  // One encoder passes through both dictionaries. The first leaves its adapted refinement contexts
  // in it, and the second starts from them, as contexts_used tells the decoder to do. Coding the
  // two in the other order, or the second with a new encoder, would give data the decoder cannot
  // follow.
  MqEncoder carried(1);
  HuffmanDictionaryOptions options;
  options.refinement_aggregation = true;
  options.r_template = 1;
  options.dh_selector = 1;
  options.contexts_retained = true;
  const auto first_classes = refining(glyphs, 3);
  const std::vector<TestBitmap> first = Flatten(first_classes);
  // Both dictionaries take three inputs and export their three new symbols alone, so the second
  // refines the first one's results and the text region gets 3 + 3 = 6 symbols from segments 2 and
  // 3, in that order.
  const std::vector<bool> new_ones = {false, false, false, true, true, true};
  const ByteVector first_data =
      HuffmanSymbolDictionaryData(glyphs, first_classes, new_ones, options, -1, &carried);
  options.contexts_used = true;
  const auto second_classes = refining(first, 7);
  const std::vector<TestBitmap> second = Flatten(second_classes);
  const ByteVector second_data =
      HuffmanSymbolDictionaryData(first, second_classes, new_ones, options, -1, &carried);
  std::vector<TestSegment> segments = {Segment(1, 0, DirectDictionary(glyphs)),
                                       Segment(2, 0, first_data, {1}),
                                       Segment(3, 0, second_data, {2})};
  std::vector<TestBitmap> exported = first;
  exported.insert(exported.end(), second.begin(), second.end());
  TextRegionOptions text;
  const auto instances = Row(exported.size(), exported);
  TestSegment region = Segment(
      0, 6, TextRegionData(TextRegionInfo(), 6, exported, instances, text), {2, 3});
  for (TestSegment& segment : PageSegments(kPageWidth, kPageHeight, {region}, 4))
    segments.push_back(segment);
  // As with arithmetic dictionaries, neither oracle carries the contexts.
  ExpectOursEquals(Sequential(segments), ExpectedPage(exported, instances, text), "inherited");
}

// A Huffman dictionary's data part: `flags` (SDHUFF added), the counts,
// then what `code` writes.
ByteVector CraftedHuffmanDictionary(uint32_t flags, uint32_t export_count, uint32_t new_count,
                                    const std::function<void(BitWriter*)>& code) {
  // The header is the flags and two counts with no adaptive template bytes. The format wants such
  // bytes for refinement template 0, so the cases that turn on refinement (flag 2) also set bit 12
  // for template 1.
  ByteVector data;
  PutU16(&data, flags | 1);
  PutU32(&data, export_count);
  PutU32(&data, new_count);
  BitWriter bits;
  code(&bits);
  data.insert(data.end(), bits.Bytes().begin(), bits.Bytes().end());
  return data;
}

// A Huffman text region's data part over `symbol_count` symbols of 2-bit
// IDs: `flags` (SBHUFF added), Huffman flags, instance count, then what
// `code` writes.
ByteVector CraftedHuffmanText(uint32_t flags, uint32_t table_flags, uint32_t instances,
                              uint32_t symbol_count,
                              const std::function<void(BitWriter*)>& code) {
  ByteVector data = TextRegionInfo();
  PutU16(&data, flags | 1);
  PutU16(&data, table_flags);
  PutU32(&data, instances);
  BitWriter bits;
  // Three symbols with 2-bit codes get 00, 01 and 10 and leave 11 unassigned, which the case of a
  // symbol ID matching no code uses. The ID table ends on a byte boundary before the instance
  // data, hence the Align().
  EncodeSymbolIdTable(&bits, std::vector<int>(symbol_count, 2), DefaultRunCodeLengths());
  bits.Align();
  code(&bits);
  data.insert(data.end(), bits.Bytes().begin(), bits.Bytes().end());
  return data;
}

void NoData(BitWriter*) {}

// A Huffman text region ending inside its symbol ID table.
ByteVector IdTableCutShort() {
  ByteVector data = TextRegionInfo();
  PutU16(&data, 1);
  PutU16(&data, 0);
  PutU32(&data, 1);
  // The ID table opens with 35 run code lengths of 4 bits, 140 bits in total; these three bytes
  // hold six of them.
  data.insert(data.end(), 3, 0x11);
  return data;
}

TEST(Jbig2HuffmanSymbolDictionary, SelectorsSizesAndBrokenData) {
  // One 2 × 2 symbol stored plain, exported, with `bmsize` as BMSIZE.
  auto one_symbol = [](int64_t bmsize, size_t rows, bool exported = true) {
    // Height 2, width 2, then out-of-band closes the class. BMSIZE 0 means the rows follow
    // uncompressed, one byte per row with the top two bits set. The export runs come last: 0
    // symbols not exported, then 1 exported. They are left out in the case with a missing row,
    // where the decoder could otherwise take their bits for it.
    return CraftedHuffmanDictionary(0, 1, 1, [=](BitWriter* bits) {
      StandardTable(4).Encode(bits, 2);
      StandardTable(2).Encode(bits, 2);
      StandardTable(2).EncodeOob(bits);
      StandardTable(1).Encode(bits, bmsize);
      bits->Append(ByteVector(rows, 0xC0));
      if (!exported) return;
      StandardTable(1).Encode(bits, 0);
      StandardTable(1).Encode(bits, 1);
    });
  };
  // Selectors sit at bits 2 and 4 (DH and DW, two bits each), 6 (BMSIZE) and 7 (AGGINST). Value 2
  // is reserved, while 3, or 1 in the one-bit fields, asks for a user table that this page does
  // not supply. Those cases fail on the flags, so NoData suffices.
  const CraftedCase cases[] = {
      {"plain symbol", one_symbol(0, 2), 0, ""},
      {"plain rows cut short", one_symbol(0, 1, false), -3,
       "symbol dictionary decoding procedure (huffman): too short."},
      {"BMSIZE past the data", one_symbol(40, 2), -3,
       "symbol dictionary decoding procedure (huffman): too short."},
      {"SDHUFFDH 2", CraftedHuffmanDictionary(2 << 2, 0, 1, NoData), -3,
       "symbol dictionary segment : SDHUFFDH=2 or SDHUFFDW=2 is not permitted."},
      {"SDHUFFDW 2", CraftedHuffmanDictionary(2 << 4, 0, 1, NoData), -3,
       "symbol dictionary segment : SDHUFFDH=2 or SDHUFFDW=2 is not permitted."},
      {"no SDHUFFDH table", CraftedHuffmanDictionary(3 << 2, 0, 1, NoData), -3,
       "symbol dictionary segment : SDHUFFDH can't find user supplied table."},
      {"no SDHUFFDW table", CraftedHuffmanDictionary(3 << 4, 0, 1, NoData), -3,
       "symbol dictionary segment : SDHUFFDW can't find user supplied table."},
      {"no SDHUFFBMSIZE table", CraftedHuffmanDictionary(1 << 6, 0, 1, NoData), -3,
       "symbol dictionary segment : SDHUFFBMSIZE can't find user supplied table."},
      {"no SDHUFFAGGINST table", CraftedHuffmanDictionary(2 | 1 << 7 | 1 << 12, 0, 1, NoData),
       -3, "symbol dictionary segment : SDHUFFAGGINST can't find user supplied table."},
      {"TOTWIDTH past 2^24", CraftedHuffmanDictionary(0, 0, 257, [](BitWriter* bits) {
         StandardTable(4).Encode(bits, 1);
         StandardTable(2).Encode(bits, 65535);
         // 257 symbols of width 65535 add up to 16842495, just over 2^24 = 16777216; 256 of them
         // would give 16776960 and still fit.
         for (int i = 0; i < 256; i++) StandardTable(2).Encode(bits, 0);
         StandardTable(2).EncodeOob(bits);
         StandardTable(1).Encode(bits, 0);
       }),
       -3, "symbol dictionary decoding procedure (huffman): out of memory budget."},
      {"refinement ID of a symbol not there",
       CraftedHuffmanDictionary(2 | 1 << 12, 0, 1, [](BitWriter* bits) {
         StandardTable(4).Encode(bits, 2);
         StandardTable(2).Encode(bits, 2);
         StandardTable(1).Encode(bits, 1);
         bits->Put(1, 1);  // ID 1 of 1 known
         StandardTable(15).Encode(bits, 0);
         StandardTable(15).Encode(bits, 0);
         StandardTable(1).Encode(bits, 0);
       }),
       -3,
       "symbol dictionary decoding procedure (huffman): refinement references unknown symbol "
       "1"},
  };
  for (const CraftedCase& c : cases) ExpectOutcome(DecodeDictionaryPage(c.data), c);
}

TEST(Jbig2HuffmanTextRegion, SelectorsSizesAndBrokenData) {
  const std::vector<TestBitmap> glyphs = Glyphs(3, 71);
  const ByteVector dictionary = DirectDictionary(glyphs);
  // One instance of symbol `id` at the region's origin.
  auto one_instance = [](uint32_t id) {
    return [id](BitWriter* bits) {
      // The first value is the starting strip position, negated, and the second the step to the
      // first strip: -1 + 1 = 0. Table B.11 begins at 1, so 0 cannot be written directly.
      StandardTable(11).Encode(bits, 1);
      StandardTable(11).Encode(bits, 1);
      StandardTable(6).Encode(bits, 0);
      bits->Put(id, 2);
      StandardTable(8).EncodeOob(bits);
    };
  };
  // An instance refined with RSIZE one byte off the refinement's data.
  const TestBitmap& symbol = glyphs[0];
  // Writes a refined instance whose byte count is off by `rsize_error`. The decoder compares the
  // bytes its refinement pass used with RSIZE, so 0 passes and 1 must fail although the refinement
  // data itself is the same.
  auto refined_instance = [&](int64_t rsize_error) {
    return [&symbol, rsize_error](BitWriter* bits) {
      StandardTable(11).Encode(bits, 1);
      StandardTable(11).Encode(bits, 1);
      StandardTable(6).Encode(bits, 0);
      bits->Put(0, 2);
      bits->Put(1, 1);
      // Four zero deltas: the refined bitmap keeps the symbol's size and place. Zero is the single
      // bit 0 in B.15 and also in B.14, the table that flags of 0 select.
      for (int i = 0; i < 4; i++) StandardTable(15).Encode(bits, 0);
      MqEncoder mq(RefinementContextCount(1));
      RefinementOptions options;
      options.gr_template = 1;
      const ByteVector chunk = RefinementChunk(&mq, Varied(symbol, 0, 0, 3), symbol, options);
      StandardTable(1).Encode(bits, int64_t(chunk.size()) + rsize_error);
      bits->Append(chunk);
      StandardTable(8).EncodeOob(bits);
    };
  };
  constexpr uint32_t kRefine = 2 | 1u << 15;  // SBREFINE, refinement template 1
  const CraftedCase cases[] = {
      {"one instance", CraftedHuffmanText(0, 0, 1, 3, one_instance(2)), 0, ""},
      {"refined, RSIZE right", CraftedHuffmanText(kRefine, 0, 1, 3, refined_instance(0)), 0, ""},
      {"refined, RSIZE one byte more", CraftedHuffmanText(kRefine, 0, 1, 3, refined_instance(1)),
       -3,
       "text region decoding procedure (huffman):bytes processed by generic refinement region "
       "decoding procedure doesn't equal SBHUFFRSIZE."},
      {"symbol ID matching no code", CraftedHuffmanText(0, 0, 1, 3, one_instance(3)), -3,
       "text region decoding procedure (huffman): too short."},
      {"SBNUMINSTANCES 0xFFFFFFFF over a few bytes",
       CraftedHuffmanText(0, 0, 0xFFFFFFFF, 3, one_instance(1)), -3,
       "text region decoding procedure (huffman): too short."},
      {"SBHUFFFS 2", CraftedHuffmanText(0, 2, 1, 3, NoData), -3,
       "text region segment : SBHUFFFS=2 or SBHUFFRDW=2 or SBHUFFRDH=2 or SBHUFFRDX=2 or "
       "SBHUFFRDY=2 is not permitted"},
      {"SBHUFFRDY 2", CraftedHuffmanText(0, 2 << 12, 1, 3, NoData), -3,
       "text region segment : SBHUFFFS=2 or SBHUFFRDW=2 or SBHUFFRDH=2 or SBHUFFRDX=2 or "
       "SBHUFFRDY=2 is not permitted"},
      {"symbol ID table cut short", IdTableCutShort(), -3,
       "text region segment: symbol ID huffman table decode failure!"},
  };
  for (const CraftedCase& c : cases) ExpectOutcome(DecodeDictionaryPage(dictionary, c.data), c);
  // Each selector asking for a table that is not there.
  const char* names[] = {"SBHUFFFS",  "SBHUFFDS",  "SBHUFFDT",  "SBHUFFRDW",
                         "SBHUFFRDH", "SBHUFFRDX", "SBHUFFRDY", "SBHUFFRSIZE"};
  for (int selector = 0; selector < 8; selector++) {
    // Selectors 0 to 6 are two-bit fields, so selector 6 gives 3 << 12; RSIZE has one bit, 14.
    // SBREFINE is off here, and still a missing table for a refinement selector is an error.
    const uint32_t table_flags = selector < 7 ? 3u << (2 * selector) : 1u << 14;
    const Jbig2Outcome outcome =
        DecodeDictionaryPage(dictionary, CraftedHuffmanText(0, table_flags, 1, 3, NoData));
    EXPECT_EQ(outcome.result, -3) << names[selector];
    ASSERT_FALSE(outcome.errors.empty()) << names[selector];
    EXPECT_EQ(outcome.errors.front(), std::string("text region segment : ") + names[selector] +
                                          " can't find user supplied table");
  }
}

}  // namespace
}  // namespace kqtest
