/*
 * Turns variable-width LZW codes into bytes. Decode pulls codes through a bit reader, expands a
 * string code onto a stack from its last byte to its first, and emits the stack reversed into the
 * caller's buffer. Until the table is full, data codes after the first since a clear add the
 * previous string plus one byte, and that growth sets the width of the next code read. Decode
 * resets all of this state when it starts, so one object can serve several calls in turn.
 */
#include "codec/lzw_decoder.h"

#include <cstring>

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstEntryCode = 258;
constexpr uint32_t kNoCode = UINT32_MAX;

// Reads codes most significant bit first.
class CodeReader {
 public:
  CodeReader(const uint8_t* data, uint32_t size) : data_(data), bit_count_(uint64_t{size} * 8) {}

  // A read that fails consumes nothing, and position_ never passes bit_count_, so the subtraction
  // cannot wrap. A code is gathered byte by byte: for 9 bits over 0x80 0x0B, the first byte gives
  // 128 and the top bit of the second gives 0, making 128 << 1 | 0 = 256.
  bool Read(uint32_t bits, uint32_t* code) {
    if (bit_count_ - position_ < bits) return false;
    uint32_t value = 0;
    for (uint32_t remaining = bits; remaining > 0;) {
      const uint32_t offset = uint32_t(position_ % 8);
      const uint32_t take = remaining < 8 - offset ? remaining : 8 - offset;
      const uint32_t chunk = (data_[position_ / 8] >> (8 - offset - take)) & ((1u << take) - 1);
      value = value << take | chunk;
      position_ += take;
      remaining -= take;
    }
    *code = value;
    return true;
  }
  uint32_t BytesUsed() const { return uint32_t((position_ + 7) / 8); }

 private:
  const uint8_t* data_;
  uint64_t bit_count_;
  uint64_t position_ = 0;
};

}  // namespace

void LzwDecoder::ResetTable() {
  entry_count_ = 0;
  code_size_ = 9;
}

void LzwDecoder::AddEntry(uint32_t previous_code, uint8_t last_byte) {
  if (entry_count_ + early_change_ >= kTableSize) return;
  table_[entry_count_++] = previous_code << 16 | last_byte;
  // Entry n has code 258 + n, so 254 entries make 512 the next code, the first that needs 10 bits;
  // 766 and 1790 do the same for 1024 and 2048. An early change of 1 widens one entry sooner.
  const uint32_t switch_point = entry_count_ + early_change_;
  if (switch_point >= 1790) {
    code_size_ = 12;
  } else if (switch_point >= 766) {
    code_size_ = 11;
  } else if (switch_point >= 254) {
    code_size_ = 10;
  }
}

uint8_t LzwDecoder::ExpandCode(uint32_t code) {
  stack_size_ = 0;
  // The bound also ends chains that malformed codes have turned into loops.
  while (code >= kFirstEntryCode && stack_size_ < kMaxExpansion) {
    const uint32_t entry = table_[code - kFirstEntryCode];
    stack_[stack_size_++] = uint8_t(entry);
    code = entry >> 16;
  }
  if (stack_size_ < kMaxExpansion) stack_[stack_size_++] = uint8_t(code);
  return stack_[stack_size_ - 1];
}

bool LzwDecoder::Emit(uint8_t byte) {
  if (out_count_ >= capacity_) return false;
  if (output_) output_[out_count_] = byte;
  out_count_++;
  return true;
}

bool LzwDecoder::EmitStack() {
  // All or nothing: a string that does not fit leaves the output and its count untouched.
  if (capacity_ - out_count_ < stack_size_) return false;
  if (output_) {
    for (uint32_t i = 0; i < stack_size_; i++)
      output_[out_count_ + i] = stack_[stack_size_ - 1 - i];
  }
  out_count_ += stack_size_;
  return true;
}

int LzwDecoder::Decode(uint8_t* output, uint64_t* out_size, const uint8_t* src, uint32_t* src_size,
                       int early_change) {
  output_ = output;
  capacity_ = *out_size;
  out_count_ = 0;
  early_change_ = early_change != 0 ? 1 : 0;
  // Malformed codes can make expansions walk entries this decode never
  // wrote; zeroed entries end such walks at once.
  std::memset(table_, 0, sizeof(table_));
  ResetTable();

  CodeReader reader(src, *src_size);
  uint32_t previous = kNoCode;
  int result = kSuccess;
  uint32_t code = 0;
  while (reader.Read(code_size_, &code)) {
    if (code < kClearCode) {
      if (!Emit(uint8_t(code))) {
        result = kOutputFull;
        break;
      }
      if (previous != kNoCode) AddEntry(previous, uint8_t(code));
      previous = code;
      continue;
    }
    if (code == kClearCode) {
      ResetTable();
      previous = kNoCode;
      continue;
    }
    if (code == kEndCode) break;
    if (previous == kNoCode) {
      result = kStringCodeFirst;
      break;
    }
    const uint32_t next_code = kFirstEntryCode + entry_count_;
    uint8_t first_byte = 0;
    if (code >= next_code) {
      // Not yet in the table: the previous string and its own first byte.
      first_byte = ExpandCode(previous);
      // With "ab" as the previous string, this emits "aba", which AddEntry then stores under the
      // next free code.
      if (!EmitStack() || !Emit(first_byte)) {
        result = kOutputFull;
        break;
      }
    } else {
      first_byte = ExpandCode(code);
      if (!EmitStack()) {
        result = kOutputFull;
        break;
      }
    }
    // The previous code lay beyond the table and still names no entry, so nothing can be built on
    // it; decoding ends with the result unchanged.
    if (previous >= next_code) break;
    AddEntry(previous, first_byte);
    previous = code;
  }
  *out_size = out_count_;
  *src_size = reader.BytesUsed();
  return result;
}
