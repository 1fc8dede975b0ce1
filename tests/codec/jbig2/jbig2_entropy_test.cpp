// The MQ decoder, the integer and symbol-ID procedures, and the Huffman
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_mq_decoder.h"
#include "tests/codec/jbig2/recording_allocator.h"
#include "tests/codec/jbig2/test_encoder.h"

namespace kqtest {
namespace {

// The stream holds only the pointer from `bytes.data()`, so the vector must outlive it and must
// not be resized while it is in use. The last field is the `end` that one test below pulls in.
Jbig2Stream StreamOver(const std::vector<uint8_t>& bytes) {
  return Jbig2Stream{nullptr, bytes.data(), uint32_t(bytes.size()), 0, 0, uint32_t(bytes.size())};
}

// Bits, most significant first, padded with `pad` bits to whole bytes.
class BitWriter {
 public:
  // Takes the low `count` bits of `value`, highest first, so `Put(6, 4)` appends 0110. A count of
  // 0 appends nothing, which the tests need for lines without range bits.
  void Put(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; i--) bits_.push_back(int((value >> i) & 1));
  }
  // Spaces only group the digits for the reader; a character other than '1' or a space becomes a 0
  // bit.
  void Put(const char* text) {
    for (; *text; text++) {
      if (*text != ' ') bits_.push_back(*text == '1');
    }
  }
  // The bytes start out filled with the padding, and every written bit is then set or cleared in
  // place, so the padding survives only behind the last bit: 110 becomes 0xC0, or 0xDF with `pad`
  // set.
  std::vector<uint8_t> Bytes(int pad = 0) const {
    std::vector<uint8_t> out((bits_.size() + 7) / 8, pad ? 0xFF : 0);
    for (size_t i = 0; i < bits_.size(); i++) {
      const uint8_t mask = uint8_t(0x80 >> (i % 8));
      out[i / 8] = bits_[i] ? uint8_t(out[i / 8] | mask) : uint8_t(out[i / 8] & ~mask);
    }
    return out;
  }

 private:
  std::vector<int> bits_;
};

TEST(Jbig2MqDecoder, MarkerAfterFfIsNotConsumed) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t position;
    uint32_t b;
  };
  // A byte above 0x8F after 0xFF forms a marker, so `Start` has to leave the position on the 0xFF.
  // 0x8F is the largest value that still counts as data, and there the position moves on to 1. A
  // 0xFF at the very end is treated like one before a marker.
  for (const Case& c :
       {Case{{0xFF, 0x90, 0x00}, 0, 0xFF}, Case{{0xFF, 0xAC}, 0, 0xFF}, Case{{0xFF, 0x8F}, 1, 0x8F},
        Case{{0xFF}, 0, 0xFF}, Case{{0x12, 0x34}, 1, 0x34}}) {
    Jbig2Stream stream = StreamOver(c.bytes);
    Jbig2MqDecoder decoder;
    decoder.Start(&stream);
    EXPECT_EQ(stream.position, c.position);
    EXPECT_EQ(decoder.b, c.b);
  }
}

TEST(Jbig2MqDecoder, DataEndingEarlyReadsAsFfBytes) {
  std::mt19937 random(3);
  std::vector<int> bits(3000);
  // About one bit in seven is 1, so the contexts have a skew to adapt to; the fixed seed gives the
  // same bits on each run.
  for (int& bit : bits) bit = random() % 7 == 0;
  for (bool marker : {true, false}) {
    MqEncoder encoder(4);
    for (size_t i = 0; i < bits.size(); i++) encoder.Encode(i % 4, bits[i]);
    const std::vector<uint8_t> coded = encoder.Finish(marker);
    // Followed by other bytes that a bounded reader must not see.
    std::vector<uint8_t> data = coded;
    data.insert(data.end(), {0x00, 0x00, 0x00, 0x00});
    Jbig2Stream stream = StreamOver(data);
    // The stream's size still counts the four zero bytes, so `end` alone tells the decoder where
    // to stop. Taking a 0x00 from behind it in place of 0xFF could change the last decisions.
    stream.end = uint32_t(coded.size());
    Jbig2MqDecoder decoder;
    decoder.Start(&stream);
    std::vector<Jbig2ArithContext> contexts(4, Jbig2ArithContext{0, 0});
    // Bit i uses context i % 4 just as in the encoder. The check must stop at the first mismatch,
    // since later bits depend on the state the earlier ones left.
    for (size_t i = 0; i < bits.size(); i++)
      ASSERT_EQ(decoder.Decode(&contexts[i % 4]), bits[i]) << i;
    EXPECT_LE(stream.position, stream.end);
  }
}

TEST(Jbig2ArithIntDecoder, ValuesOutOfBandAndInt32Edges) {
  RecordingAllocator host;
  // The magnitudes 3 and 4, 19 and 20, 83 and 84, 339 and 340, 4435 and 4436 lie on either side of
  // the steps between the coder's value ranges, where a wrong offset or bit count shows.
  const std::vector<int64_t> values = {0,
                                       1,
                                       -1,
                                       3,
                                       4,
                                       -5,
                                       19,
                                       20,
                                       83,
                                       84,
                                       339,
                                       340,
                                       4435,
                                       4436,
                                       INT32_MAX,
                                       INT32_MIN,
                                       -int64_t{INT32_MAX}};
  MqEncoder encoder(kIntContexts);
  IntEncoder integers(&encoder, 0);
  for (int64_t value : values) integers.Encode(value);
  integers.EncodeOob();
  integers.Encode(int64_t{INT32_MAX} + 1);
  // The magnitude is the last range's offset, 4436, plus 32 one bits. Added up in 32 bits it would
  // wrap to 4435 and pass for a valid value, so the decoder has to notice the overflow.
  integers.Encode(-int64_t{UINT32_MAX} - 4436);
  const std::vector<uint8_t> coded = encoder.Finish(true);
  Jbig2Stream stream = StreamOver(coded);
  Jbig2MqDecoder decoder;
  decoder.Start(&stream);
  Jbig2ArithIntDecoder* ints = Jbig2ArithIntDecoder::Create(&host);
  for (int64_t expected : values) {
    int32_t value = 7;
    ASSERT_EQ(ints->Decode(&decoder, &value), 0);
    EXPECT_EQ(value, expected);
  }
  // The 7 shows that out-of-band (result 1) also writes the value, as 0. The two numbers coded
  // after it do not fit in an int32_t and give -3.
  int32_t value = 7;
  EXPECT_EQ(ints->Decode(&decoder, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ints->Decode(&decoder, &value), -3);
  EXPECT_EQ(ints->Decode(&decoder, &value), -3);
  Jbig2ArithIntDecoder::Destroy(ints);
}

TEST(Jbig2ArithIaidDecoder, CodesOfEachLength) {
  RecordingAllocator host;
  for (int length : {0, 1, 5, 16}) {
    // The smallest, the largest and a mixed bit pattern of each length: 0, 31 and 10 for 5 bits.
    // With length 0 all three are 0.
    const std::vector<uint32_t> values = {0, (1u << length) - 1, (1u << length) / 3};
    MqEncoder encoder(size_t{1} << (length + 1));
    for (uint32_t value : values) EncodeIaid(&encoder, 0, length, value);
    const std::vector<uint8_t> coded = encoder.Finish(true);
    Jbig2Stream stream = StreamOver(coded);
    Jbig2MqDecoder decoder;
    decoder.Start(&stream);
    Jbig2ArithIaidDecoder* ids = Jbig2ArithIaidDecoder::Create(&host, uint8_t(length));
    ASSERT_TRUE(ids);
    // An ID of length 0 takes no bits from the data, so the decoder's register must stay the same
    // while the value is still set to 0.
    const uint32_t c_before = decoder.c;
    for (uint32_t expected : values) {
      uint32_t value = 99;
      ASSERT_EQ(ids->Decode(&decoder, &value), 0);
      EXPECT_EQ(value, length ? expected : 0u);
    }
    if (length == 0) {
      EXPECT_EQ(decoder.c, c_before);  // nothing decoded
    }
    Jbig2ArithIaidDecoder::Destroy(ids);
  }
}

// Tables are released through `Destroy`, not `delete`. It is given no allocator, so each test
// declares its `host` before the pointers and thereby keeps it alive longer than they are.
struct TableDeleter {
  void operator()(Jbig2HuffmanTable* table) const { Jbig2HuffmanTable::Destroy(table); }
};
using TablePtr = std::unique_ptr<Jbig2HuffmanTable, TableDeleter>;

// Decodes every value of `bits` with the table; OOB as "OOB", running out
// as "END".
std::vector<std::string> DecodeAll(const Jbig2HuffmanTable& table,
                                   const std::vector<uint8_t>& bytes, size_t count) {
  Jbig2Stream stream = StreamOver(bytes);
  std::vector<std::string> out;
  // The stream is not rewound between values, so asking for one more than was coded shows whether
  // the data ends there.
  for (size_t i = 0; i < count; i++) {
    int32_t value = 0;
    const int result = table.Decode(&stream, &value);
    out.push_back(result == 0    ? std::to_string(value)
                  : result == 1  ? "OOB"
                  : result == -1 ? "END"
                                 : "ERR");
  }
  return out;
}

TEST(Jbig2Huffman, StandardTableValues) {
  RecordingAllocator host;
  struct Case {
    int table;
    const char* bits;
    std::vector<std::string> values;
  };
  // The 32 bits after an upper-range code are added to its bound and those after a lower-range
  // code subtracted: in table 2, 111110 and 3 give 75 + 3 = 78; in table 3, 11111111 and 2 give
  // -257 - 2 = -259.
  const Case cases[] = {
      {1,
       "0 1111 10 00000000 110 0000000000000000 111 00000000000000000000000000000001",
       {"15", "16", "272", "65809"}},
      {2, "0 10 110 1110101 11110000001 111111", {"0", "1", "2", "8", "12", "OOB"}},
      {2, "111110 00000000000000000000000000000011", {"78"}},
      {3,
       "11111110 00000001 11111111 00000000000000000000000000000010 0 111110",
       {"-255", "-259", "0", "OOB"}},
      {14, "100 101 0 110 111", {"-2", "-1", "0", "1", "2"}},
      {15,
       "1111110 00000000000000000000000000000010 1111111 00000000000000000000000000000001 1111100 "
       "0",
       {"-27", "26", "-24", "END"}},
  };
  for (const Case& c : cases) {
    TablePtr table(Jbig2HuffmanTable::CreateStandard(&host, c.table));
    ASSERT_TRUE(table && table->valid);
    BitWriter writer;
    writer.Put(c.bits);
    EXPECT_EQ(DecodeAll(*table, writer.Bytes(), c.values.size()), c.values)
        << "B." << c.table << " " << c.bits;
  }
}

// Every standard table is a complete prefix code whose ordinary ranges run
// without gaps up to the upper-range line, and each line's code decodes to
// its own range.
TEST(Jbig2Huffman, StandardTablesAreCompleteAndContiguous) {
  RecordingAllocator host;
  for (int number = 1; number <= 15; number++) {
    const Jbig2StandardTable& standard = kJbig2StandardTables[number - 1];
    // The lines end with the lower range, the upper range and, if the table has one, OOB. Of 7
    // lines with OOB, 4 are ordinary, the upper range is at index 5 and OOB at 6.
    const int32_t ordinary = standard.count - 2 - (standard.has_oob ? 1 : 0);
    std::vector<Jbig2HuffmanLine> lines(standard.lines, standard.lines + ordinary);
    // Sorting works on a copy, because the index of the upper-range line below relies on the
    // table's own order.
    std::sort(lines.begin(), lines.end(),
              [](auto& a, auto& b) { return a.range_low < b.range_low; });
    for (size_t i = 0; i + 1 < lines.size(); i++) {
      // A line covers 2^range_length values, so one starting at 16 with 8 range bits must be
      // followed by one starting at 272.
      EXPECT_EQ(int64_t{lines[i].range_low} + (int64_t{1} << lines[i].range_length),
                lines[i + 1].range_low)
          << "B." << number;
    }
    const Jbig2HuffmanLine& upper = standard.lines[ordinary + 1];
    // A prefix length of 0 means the line has no code, so there is no upper range to meet.
    if (upper.prefix_length) {
      EXPECT_EQ(int64_t{lines.back().range_low} + (int64_t{1} << lines.back().range_length),
                upper.range_low)
          << "B." << number;
    }
    // The sum of 2^-length over a complete prefix code is exactly 1, as for lengths 1, 2, 3 and 3.
    // Lines without a code must be skipped, as each would add 1. Powers of two this size add up
    // without rounding.
    double kraft = 0;
    for (int32_t i = 0; i < standard.count; i++) {
      if (standard.lines[i].prefix_length)
        kraft += std::ldexp(1.0, -standard.lines[i].prefix_length);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "B." << number;

    TablePtr table(Jbig2HuffmanTable::CreateStandard(&host, number));
    for (int32_t i = 0; i < ordinary; i++) {
      BitWriter writer;
      writer.Put(table->codes[i], table->prefix_lengths[i]);
      // With all range bits 0 the decoded value is the line's `range_low` itself.
      writer.Put(0, table->range_lengths[i]);
      EXPECT_EQ(DecodeAll(*table, writer.Bytes(), 1),
                std::vector<std::string>{std::to_string(table->range_lows[i])})
          << "B." << number << " line " << i;
    }
  }
}

// A code-table segment: flags, HTLOW, HTHIGH, then the lines' bit fields.
std::vector<uint8_t> TableSegment(bool oob, int prefix_bits, int range_bits, int32_t low,
                                  int32_t high, const std::vector<std::pair<int, int>>& lines,
                                  int lower, int upper, int oob_prefix) {
  BitWriter writer;
  // Both widths are stored less one, in three bits each: OOB with widths 3 and 3 gives 1 + 4 + 32
  // = 0x25.
  writer.Put(uint64_t((oob ? 1 : 0) | (prefix_bits - 1) << 1 | (range_bits - 1) << 4), 8);
  writer.Put(uint32_t(low), 32);
  writer.Put(uint32_t(high), 32);
  // No line count is written. The reader stops once the ranges reach `high`, so the lines must
  // fill the span: from 10, 4 values and 1 value reach 15.
  for (auto [prefix, range] : lines) {
    writer.Put(uint64_t(prefix), prefix_bits);
    writer.Put(uint64_t(range), range_bits);
  }
  writer.Put(uint64_t(lower), prefix_bits);
  writer.Put(uint64_t(upper), prefix_bits);
  if (oob) writer.Put(uint64_t(oob_prefix), prefix_bits);
  return writer.Bytes();
}

TEST(Jbig2Huffman, CodeTableSegments) {
  RecordingAllocator host;
  // Lines 10..13 (2 bits, code 0), 14 (code 10), then lower 110, upper
  // 1110, OOB 1111.
  const std::vector<uint8_t> good = TableSegment(true, 3, 3, 10, 15, {{1, 2}, {2, 0}}, 3, 4, 4);
  Jbig2Stream stream = StreamOver(good);
  TablePtr table(Jbig2HuffmanTable::CreateFromSegment(&host, &stream));
  ASSERT_TRUE(table && table->valid);
  BitWriter writer;
  // 0 and offset 3 give 10 + 3 = 13; the lower range counts down from 9 to 6, the upper one up
  // from 15 to 16. The bits fill exactly 10 bytes, so no padding can decode as a sixth value.
  writer.Put(
      "011 10 110 00000000000000000000000000000011 1110 00000000000000000000000000000001 1111");
  EXPECT_EQ(DecodeAll(*table, writer.Bytes(), 6),
            (std::vector<std::string>{"13", "14", "6", "16", "OOB", "END"}));

  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = good;
  // Nine bytes hold just the flags and the two bounds, so the first line's prefix length is
  // already missing.
  cut.resize(9);
  const Bad bad[] = {
      {"cut in the lines", cut},
      {"only the flags", {good[0]}},
      {"range length 33", TableSegment(false, 2, 6, 0, 100, {{1, 33}}, 2, 2, 0)},
      {"prefix length 33", TableSegment(false, 6, 2, 0, 1, {{33, 0}}, 1, 2, 0)},
  };
  for (const Bad& b : bad) {
    Jbig2Stream bad_stream = StreamOver(b.bytes);
    TablePtr bad_table(Jbig2HuffmanTable::CreateFromSegment(&host, &bad_stream));
    // Bad data still yields a table object and shows only in `valid`, so callers have to check
    // both.
    ASSERT_TRUE(bad_table);
    EXPECT_EQ(bad_table->valid, 0u) << b.what;
  }

  // Lines without a code are never matched: the data runs out.
  const std::vector<uint8_t> sparse = TableSegment(false, 2, 1, 0, 4, {{2, 1}, {0, 1}}, 0, 0, 0);
  Jbig2Stream sparse_stream = StreamOver(sparse);
  TablePtr sparse_table(Jbig2HuffmanTable::CreateFromSegment(&host, &sparse_stream));
  ASSERT_TRUE(sparse_table && sparse_table->valid);
  // The one line with a prefix length has the code 00, and 0xC0 starts with 11.
  EXPECT_EQ(DecodeAll(*sparse_table, {0xC0}, 1), std::vector<std::string>{"END"});
}

TEST(Jbig2Huffman, SymbolIdTableRuns) {
  RecordingAllocator host;
  // Run codes 0 … 34 all 6 bits long: codes are their numbers.
  auto table_with = [](const std::vector<std::pair<int, int>>& runs) {
    BitWriter writer;
    for (int i = 0; i < 35; i++) writer.Put(6, 4);
    for (auto [code, extra] : runs) {
      writer.Put(uint64_t(code), 6);
      if (code == 32) writer.Put(uint64_t(extra), 2);
      if (code == 33) writer.Put(uint64_t(extra), 3);
      if (code == 34) writer.Put(uint64_t(extra), 7);
    }
    return writer.Bytes();
  };
  struct Case {
    std::vector<std::pair<int, int>> runs;
    uint32_t count;
    std::vector<uint32_t> lengths;  // empty: the table is refused
  };
  // Code 32 repeats the last length 3 + extra times; 33 and 34 write 3 + extra and 11 + extra
  // zeros. The first case reaches its 8 symbols before the final run is read. In the last, the six
  // padding bits still decode as a length of 0 for the second symbol, and the third finds no data.
  const Case cases[] = {
      {{{2, 0}, {32, 1}, {33, 0}, {3, 0}}, 8, {2, 2, 2, 2, 2, 0, 0, 0}},
      {{{1, 0}, {34, 0}}, 12, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{{32, 0}}, 3, {}},          // nothing to repeat
      {{{1, 0}, {33, 0}}, 3, {}},  // a run past the count
      {{{1, 0}}, 3, {}},           // the data ends
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = table_with(c.runs);
    Jbig2Stream stream = StreamOver(bytes);
    Jbig2SymbolCode* codes = Jbig2DecodeSymbolIdTable(&host, &stream, c.count);
    if (c.lengths.empty()) {
      EXPECT_EQ(codes, nullptr);
      continue;
    }
    ASSERT_TRUE(codes);
    for (uint32_t i = 0; i < c.count; i++) EXPECT_EQ(codes[i].length, c.lengths[i]) << i;
    // The returned array belongs to the caller and goes back to the allocator that was passed in.
    host.Free(codes);
  }
  // The data ending inside the run-code lengths.
  const std::vector<uint8_t> short_bytes(10, 0x66);
  // Ten bytes hold 20 of the 35 four-bit lengths.
  Jbig2Stream stream = StreamOver(short_bytes);
  EXPECT_EQ(Jbig2DecodeSymbolIdTable(&host, &stream, 1), nullptr);
}

}  // namespace
}  // namespace kqtest
