#include "tests/codec/jbig2/huffman_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kqtest {

void BitWriter::Put(uint64_t value, int count) {
  for (int i = count - 1; i >= 0; i--) {
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    bytes_.back() |= uint8_t(((value >> i) & 1) << (7 - used_));
    used_++;
  }
}

void BitWriter::Align() { used_ = 8; }

void BitWriter::Append(const ByteVector& bytes) {
  Align();
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::vector<uint32_t> AssignCodes(const std::vector<int>& lengths) {
  int longest = 0;
  for (int length : lengths) longest = std::max(longest, length);
  std::vector<uint32_t> count(size_t(longest) + 1, 0);
  for (int length : lengths) {
    if (length > 0) count[size_t(length)]++;
  }
  std::vector<uint32_t> next(size_t(longest) + 1, 0);
  uint32_t code = 0;
  for (int n = 1; n <= longest; n++) {
    code = (code + count[size_t(n) - 1]) << 1;
    next[size_t(n)] = code;
  }
  std::vector<uint32_t> codes;
  for (int length : lengths) codes.push_back(length > 0 ? next[size_t(length)]++ : 0);
  return codes;
}

HuffmanTableCoder::HuffmanTableCoder(std::vector<HuffmanLine> lines) : lines_(std::move(lines)) {
  std::vector<int> lengths;
  for (const HuffmanLine& line : lines_) lengths.push_back(line.prefix_length);
  codes_ = AssignCodes(lengths);
}

const HuffmanLine* HuffmanTableCoder::LineFor(int64_t value) const {
  for (const HuffmanLine& line : lines_) {
    if (line.prefix_length == 0) continue;
    switch (line.kind) {
      case LineKind::kRange:
        if (value >= line.low && value < line.low + (int64_t{1} << line.range_length)) return &line;
        break;
      case LineKind::kLower:
        if (value <= line.low) return &line;
        break;
      case LineKind::kUpper:
        if (value >= line.low) return &line;
        break;
      case LineKind::kOob:
        break;
    }
  }
  return nullptr;
}

bool HuffmanTableCoder::Covers(int64_t value) const { return LineFor(value) != nullptr; }

bool HuffmanTableCoder::HasOob() const {
  return !lines_.empty() && lines_.back().kind == LineKind::kOob;
}

void HuffmanTableCoder::Encode(BitWriter* out, int64_t value) const {
  const HuffmanLine* line = LineFor(value);
  if (!line) throw std::runtime_error("no Huffman code for " + std::to_string(value));
  out->Put(codes_[size_t(line - lines_.data())], line->prefix_length);
  const int64_t offset = line->kind == LineKind::kLower ? line->low - value : value - line->low;
  out->Put(uint64_t(offset), line->range_length);
}

void HuffmanTableCoder::EncodeOob(BitWriter* out) const {
  if (!HasOob()) throw std::runtime_error("table without out-of-band code");
  out->Put(codes_.back(), lines_.back().prefix_length);
}

namespace {

constexpr LineKind R = LineKind::kRange;
constexpr LineKind L = LineKind::kLower;
constexpr LineKind U = LineKind::kUpper;
constexpr LineKind O = LineKind::kOob;

std::vector<HuffmanTableCoder> MakeStandardTables() {
  const std::vector<std::vector<HuffmanLine>> tables = {
      // B.1
      {{R, 1, 4, 0}, {R, 2, 8, 16}, {R, 3, 16, 272}, {U, 3, 32, 65808}},
      // B.2
      {{R, 1, 0, 0}, {R, 2, 0, 1}, {R, 3, 0, 2}, {R, 4, 3, 3}, {R, 5, 6, 11}, {U, 6, 32, 75},
       {O, 6, 0, 0}},
      // B.3
      {{R, 8, 8, -256}, {R, 1, 0, 0}, {R, 2, 0, 1}, {R, 3, 0, 2}, {R, 4, 3, 3}, {R, 5, 6, 11},
       {L, 8, 32, -257}, {U, 7, 32, 75}, {O, 6, 0, 0}},
      // B.4
      {{R, 1, 0, 1}, {R, 2, 0, 2}, {R, 3, 0, 3}, {R, 4, 3, 4}, {R, 5, 6, 12}, {U, 5, 32, 76}},
      // B.5
      {{R, 7, 8, -255}, {R, 1, 0, 1}, {R, 2, 0, 2}, {R, 3, 0, 3}, {R, 4, 3, 4}, {R, 5, 6, 12},
       {L, 7, 32, -256}, {U, 6, 32, 76}},
      // B.6
      {{R, 5, 10, -2048}, {R, 4, 9, -1024}, {R, 4, 8, -512}, {R, 4, 7, -256}, {R, 5, 6, -128},
       {R, 5, 5, -64}, {R, 4, 5, -32}, {R, 2, 7, 0}, {R, 3, 7, 128}, {R, 3, 8, 256},
       {R, 4, 9, 512}, {R, 4, 10, 1024}, {L, 6, 32, -2049}, {U, 6, 32, 2048}},
      // B.7
      {{R, 4, 9, -1024}, {R, 3, 8, -512}, {R, 4, 7, -256}, {R, 5, 6, -128}, {R, 5, 5, -64},
       {R, 4, 5, -32}, {R, 4, 5, 0}, {R, 5, 5, 32}, {R, 5, 6, 64}, {R, 4, 7, 128},
       {R, 3, 8, 256}, {R, 3, 9, 512}, {R, 3, 10, 1024}, {L, 5, 32, -1025}, {U, 5, 32, 2048}},
      // B.8
      {{R, 8, 3, -15}, {R, 9, 1, -7}, {R, 8, 1, -5}, {R, 9, 0, -3}, {R, 7, 0, -2},
       {R, 4, 0, -1}, {R, 2, 1, 0}, {R, 5, 0, 2}, {R, 6, 0, 3}, {R, 3, 4, 4}, {R, 6, 1, 20},
       {R, 4, 4, 22}, {R, 4, 5, 38}, {R, 5, 6, 70}, {R, 5, 7, 134}, {R, 6, 7, 262},
       {R, 7, 8, 390}, {R, 6, 10, 646}, {L, 9, 32, -16}, {U, 9, 32, 1670}, {O, 2, 0, 0}},
      // B.9
      {{R, 8, 4, -31}, {R, 9, 2, -15}, {R, 8, 2, -11}, {R, 9, 1, -7}, {R, 7, 1, -5},
       {R, 4, 1, -3}, {R, 3, 1, -1}, {R, 3, 1, 1}, {R, 5, 1, 3}, {R, 6, 1, 5}, {R, 3, 5, 7},
       {R, 6, 2, 39}, {R, 4, 5, 43}, {R, 4, 6, 75}, {R, 5, 7, 139}, {R, 5, 8, 267},
       {R, 6, 8, 523}, {R, 7, 9, 779}, {R, 6, 11, 1291}, {L, 9, 32, -32}, {U, 9, 32, 3339},
       {O, 2, 0, 0}},
      // B.10
      {{R, 7, 4, -21}, {R, 8, 0, -5}, {R, 7, 0, -4}, {R, 5, 0, -3}, {R, 2, 2, -2},
       {R, 5, 0, 2}, {R, 6, 0, 3}, {R, 7, 0, 4}, {R, 8, 0, 5}, {R, 2, 6, 6}, {R, 5, 5, 70},
       {R, 6, 5, 102}, {R, 6, 6, 134}, {R, 6, 7, 198}, {R, 6, 8, 326}, {R, 6, 9, 582},
       {R, 6, 10, 1094}, {R, 7, 11, 2118}, {L, 8, 32, -22}, {U, 8, 32, 4166}, {O, 2, 0, 0}},
      // B.11
      {{R, 1, 0, 1}, {R, 2, 1, 2}, {R, 4, 0, 4}, {R, 4, 1, 5}, {R, 5, 1, 7}, {R, 5, 2, 9},
       {R, 6, 2, 13}, {R, 7, 2, 17}, {R, 7, 3, 21}, {R, 7, 4, 29}, {R, 7, 5, 45},
       {R, 7, 6, 77}, {U, 7, 32, 141}},
      // B.12
      {{R, 1, 0, 1}, {R, 2, 0, 2}, {R, 3, 1, 3}, {R, 5, 0, 5}, {R, 5, 1, 6}, {R, 6, 1, 8},
       {R, 7, 0, 10}, {R, 7, 1, 11}, {R, 7, 2, 13}, {R, 7, 3, 17}, {R, 7, 4, 25},
       {R, 8, 5, 41}, {U, 8, 32, 73}},
      // B.13
      {{R, 1, 0, 1}, {R, 3, 0, 2}, {R, 4, 0, 3}, {R, 5, 0, 4}, {R, 4, 1, 5}, {R, 3, 3, 7},
       {R, 6, 1, 15}, {R, 6, 2, 17}, {R, 6, 3, 21}, {R, 6, 4, 29}, {R, 6, 5, 45},
       {R, 7, 6, 77}, {U, 7, 32, 141}},
      // B.14
      {{R, 3, 0, -2}, {R, 3, 0, -1}, {R, 1, 0, 0}, {R, 3, 0, 1}, {R, 3, 0, 2}},
      // B.15
      {{R, 7, 4, -24}, {R, 6, 2, -8}, {R, 5, 1, -4}, {R, 4, 0, -2}, {R, 3, 0, -1},
       {R, 1, 0, 0}, {R, 3, 0, 1}, {R, 4, 0, 2}, {R, 5, 1, 3}, {R, 6, 2, 5}, {R, 7, 4, 9},
       {L, 7, 32, -25}, {U, 7, 32, 25}},
  };
  std::vector<HuffmanTableCoder> coders;
  for (const auto& lines : tables) coders.emplace_back(lines);
  return coders;
}

}  // namespace

const HuffmanTableCoder& StandardTable(int number) {
  static const std::vector<HuffmanTableCoder> tables = MakeStandardTables();
  return tables.at(size_t(number) - 1);
}

ByteVector UserTable::SegmentData() const {
  ByteVector data;
  data.push_back(uint8_t((oob ? 1 : 0) | (prefix_bits - 1) << 1 | (range_bits - 1) << 4));
  PutU32(&data, uint32_t(low));
  PutU32(&data, uint32_t(high));
  BitWriter bits;
  for (size_t i = 0; i < range_lengths.size(); i++) {
    bits.Put(uint64_t(prefix_lengths[i]), prefix_bits);
    bits.Put(uint64_t(range_lengths[i]), range_bits);
  }
  bits.Put(uint64_t(lower_prefix), prefix_bits);
  bits.Put(uint64_t(upper_prefix), prefix_bits);
  if (oob) bits.Put(uint64_t(oob_prefix), prefix_bits);
  data.insert(data.end(), bits.Bytes().begin(), bits.Bytes().end());
  return data;
}

HuffmanTableCoder UserTable::Coder() const {
  std::vector<HuffmanLine> lines;
  int64_t current = low;
  for (size_t i = 0; i < range_lengths.size(); i++) {
    lines.push_back({R, prefix_lengths[i], range_lengths[i], current});
    current += int64_t{1} << range_lengths[i];
  }
  if (current < high) throw std::runtime_error("user table ranges end below HTHIGH");
  lines.push_back({L, lower_prefix, 32, int64_t{low} - 1});
  lines.push_back({U, upper_prefix, 32, high});
  if (oob) lines.push_back({O, oob_prefix, 0, 0});
  return HuffmanTableCoder(lines);
}

std::vector<int> DefaultRunCodeLengths() {
  std::vector<int> lengths(35, 6);
  lengths[32] = lengths[33] = lengths[34] = 4;
  return lengths;
}

void EncodeSymbolIdTable(BitWriter* out, const std::vector<int>& lengths,
                         const std::vector<int>& run_lengths) {
  const std::vector<uint32_t> run_codes = AssignCodes(run_lengths);
  for (int length : run_lengths) out->Put(uint64_t(length), 4);
  auto code = [&](int run) { out->Put(run_codes.at(size_t(run)), run_lengths.at(size_t(run))); };
  size_t i = 0;
  while (i < lengths.size()) {
    size_t same = 1;
    while (i + same < lengths.size() && lengths[i + same] == lengths[i]) same++;
    if (lengths[i] == 0 && same >= 11) {
      const size_t run = std::min<size_t>(same, 138);
      code(34);
      out->Put(run - 11, 7);
      i += run;
    } else if (lengths[i] == 0 && same >= 3) {
      const size_t run = std::min<size_t>(same, 10);
      code(33);
      out->Put(run - 3, 3);
      i += run;
    } else if (i > 0 && lengths[i] == lengths[i - 1] && same >= 3) {
      const size_t run = std::min<size_t>(same, 6);
      code(32);
      out->Put(run - 3, 2);
      i += run;
    } else {
      code(lengths[i]);
      i++;
    }
  }
}

}  // namespace kqtest
