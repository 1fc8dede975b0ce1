// Huffman coding for the JBIG2 tests (ITU-T T.88 Annex B), from the standard
// alone: a bit writer, the standard tables B.1 to B.15 typed here apart from
// the decoder's, user tables with their code-table segments, and the
// run-coded symbol ID table of text regions (7.4.3.1.7).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/codec/jbig2/segment_writer.h"

namespace kqtest {

class BitWriter {
 public:
  // The low `count` bits of `value`, most significant first.
  void Put(uint64_t value, int count);
  void Align();
  // Aligns, then appends whole bytes.
  void Append(const ByteVector& bytes);
  const ByteVector& Bytes() const { return bytes_; }

 private:
  ByteVector bytes_;
  int used_ = 8;  // bits used in the last byte
};

enum class LineKind { kRange, kLower, kUpper, kOob };
struct HuffmanLine {
  LineKind kind;
  int prefix_length;
  int range_length;
  int64_t low;  // for kLower the top of its range
};

class HuffmanTableCoder {
 public:
  // Lines in the table's order; codes are assigned in that order.
  explicit HuffmanTableCoder(std::vector<HuffmanLine> lines);
  // Throws when the table has no line for the value.
  void Encode(BitWriter* out, int64_t value) const;
  void EncodeOob(BitWriter* out) const;
  bool HasOob() const;
  bool Covers(int64_t value) const;

 private:
  const HuffmanLine* LineFor(int64_t value) const;
  std::vector<HuffmanLine> lines_;
  std::vector<uint32_t> codes_;
};

// B.1 … B.15 by number.
const HuffmanTableCoder& StandardTable(int number);

// Codes (T.88 B.3) for the given lengths, 0 meaning no code.
std::vector<uint32_t> AssignCodes(const std::vector<int>& lengths);

// A table of a code-table segment: ranges of `range_lengths` from `low`
// upward until `high` is reached.
struct UserTable {
  bool oob = false;
  int prefix_bits = 4;  // HTPS
  int range_bits = 4;   // HTRS
  int32_t low = 0;
  int32_t high = 0;
  std::vector<int> prefix_lengths;
  std::vector<int> range_lengths;
  int lower_prefix = 0;
  int upper_prefix = 0;
  int oob_prefix = 0;

  ByteVector SegmentData() const;
  HuffmanTableCoder Coder() const;
};

// The symbol ID table of a Huffman text region: `lengths` per symbol coded
// with run codes of `run_lengths` (35 entries).
void EncodeSymbolIdTable(BitWriter* out, const std::vector<int>& lengths,
                         const std::vector<int>& run_lengths);
// Run-code lengths that code every run: 4 bits for the repeat codes, 6 for
// the plain lengths.
std::vector<int> DefaultRunCodeLengths();

}  // namespace kqtest
