// Huffman code tables (ITU-T T.88 Annex B): the standard tables, tables
// carried in code-table segments, value decoding, and the symbol ID table
// of text regions.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"
#include "codec/jbig2/jbig2_stream.h"

struct Jbig2HuffmanLine {
  int32_t prefix_length;
  int32_t range_length;
  int32_t range_low;
};

// Lines in order: the ordinary ones, the lower-range line, the upper-range
// line, then the out-of-band line when `has_oob`.
struct Jbig2StandardTable {
  const Jbig2HuffmanLine* lines;
  int32_t count;
  bool has_oob;
};
// B.1 … B.15, index 0 being B.1.
extern const Jbig2StandardTable kJbig2StandardTables[15];

struct Jbig2HuffmanTable {
  // Codes are at most this long, and so are range lengths.
  static constexpr int32_t kMaxLength = 32;

  Jbig2Allocator* allocator = nullptr;
  uint32_t has_oob = 0;
  int32_t line_count = 0;
  uint32_t* codes = nullptr;
  int32_t* prefix_lengths = nullptr;
  int32_t* range_lengths = nullptr;
  // 64-bit: the lower-range line of a table starting at INT32_MIN lies below.
  int64_t* range_lows = nullptr;
  uint32_t valid = 0;
  // Lookup by code: the lines of each prefix length in line order, with the
  // first code of each length.
  int32_t* lines_by_length = nullptr;
  uint32_t length_start[kMaxLength + 2] = {};
  uint64_t first_code[kMaxLength + 1] = {};

  // From one of B.1 … B.15 (number 1 to 15); none when out of memory.
  static Jbig2HuffmanTable* CreateStandard(Jbig2Allocator* allocator, int number);
  // From a code-table segment at the stream position; never none but when
  // out of memory. `valid` is 0 when the data runs out or a length passes
  // kMaxLength.
  static Jbig2HuffmanTable* CreateFromSegment(Jbig2Allocator* allocator, Jbig2Stream* stream);
  static void Destroy(Jbig2HuffmanTable* table);

  // 0 with a value, 1 for out-of-band, -1 when the data runs out, -3 for a
  // value outside int32.
  int Decode(Jbig2Stream* stream, int32_t* value) const;
  // Bytes the line blocks take.
  uint64_t HeldBytes() const {
    return uint64_t(capacity_) * (sizeof(*codes) + sizeof(*prefix_lengths) +
                                  sizeof(*range_lengths) + sizeof(*range_lows) +
                                  sizeof(*lines_by_length));
  }

 private:
  bool Reserve(int32_t lines);
  bool AssignCodes();
  int32_t capacity_ = 0;
};

// Codes (T.88 B.3) of `count` entries from their lengths; entries of length
// 0 get none. False when a length lies outside 0 … 32.
bool Jbig2AssignPrefixCodes(const int32_t* lengths, uint32_t count, uint32_t* codes);

struct Jbig2SymbolCode {
  uint32_t length;
  uint32_t code;
};

// The symbol ID table of a Huffman text region (T.88 7.4.3.1.7): `count`
// entries, or none when the data runs out, a run passes the count, run code
// 32 comes first, or out of memory. The caller frees it with Free.
Jbig2SymbolCode* Jbig2DecodeSymbolIdTable(Jbig2Allocator* allocator, Jbig2Stream* stream,
                                          uint32_t count);

// Symbol IDs found by their Huffman codes: a table read by
// Jbig2DecodeSymbolIdTable, or a uniform one of fixed-length codes. The
// codes of one length are consecutive in ID order, so a code finds its ID by
// subtraction.
struct Jbig2SymbolIdCodes {
  Jbig2Allocator* allocator = nullptr;
  uint32_t* ids_by_length = nullptr;
  uint32_t length_start[Jbig2HuffmanTable::kMaxLength + 2] = {};
  uint64_t first_code[Jbig2HuffmanTable::kMaxLength + 1] = {};

  // None when out of memory.
  static Jbig2SymbolIdCodes* Create(Jbig2Allocator* allocator, const Jbig2SymbolCode* codes,
                                    uint32_t count);
  // `count` IDs, each coded as its `length`-bit number.
  static Jbig2SymbolIdCodes* CreateUniform(Jbig2Allocator* allocator, uint32_t count,
                                           uint8_t length);
  static void Destroy(Jbig2SymbolIdCodes* codes);
  // 0 with the ID, -1 when the data runs out or no code matches.
  int Decode(Jbig2Stream* stream, uint32_t* id) const;
};
