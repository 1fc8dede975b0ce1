#include "codec/gif_lzw_decoder.h"

#include "codec/codec_failure.h"

namespace {
constexpr char kOutOfRange[] = "Decode Error, Out Of Range";
}

void GifLzwDecoder::Start(uint32_t root_size) {
  root_size_ = root_size;
  clear_code_ = 1u << root_size;
  end_code_ = clear_code_ + 1;
  for (uint32_t code = 0; code < clear_code_; code++) {
    suffix_[code] = uint8_t(code);
    length_[code] = 1;
  }
  ClearTable();
  input_ = nullptr;
  input_size_ = 0;
  bits_ = 0;
  bit_count_ = 0;
  stack_count_ = 0;
}

void GifLzwDecoder::ClearTable() {
  code_size_ = root_size_ + 1;
  next_code_ = end_code_ + 1;
  previous_ = kNoCode;
}

GifLzwDecoder::Result GifLzwDecoder::Decode(uint8_t* out, uint32_t capacity,
                                            uint32_t* produced) {
  uint32_t count = 0;
  for (;;) {
    while (stack_count_ && count < capacity) out[count++] = stack_[--stack_count_];
    *produced = count;
    if (stack_count_) return kOutputFull;

    while (bit_count_ < code_size_) {
      if (!input_size_) return kNeedInput;
      bits_ |= uint32_t{*input_++} << bit_count_;
      bit_count_ += 8;
      input_size_--;
    }
    const uint32_t code = bits_ & ((1u << code_size_) - 1);
    bits_ >>= code_size_;
    bit_count_ -= code_size_;

    if (code == clear_code_) {
      ClearTable();
      continue;
    }
    if (code == end_code_) return kEnd;
    if (previous_ == kNoCode) {
      // After a clear only a root code has a string.
      if (code >= clear_code_) FailWith(kOutOfRange);
      Emit(code, out, capacity, &count);
    } else if (next_code_ < kTableSize) {
      if (code > next_code_) FailWith(kOutOfRange);
      if (code == next_code_) {
        // The code being defined: the previous string and its own first byte.
        AddEntry(previous_, first_byte_);
        Emit(code, out, capacity, &count);
      } else {
        Emit(code, out, capacity, &count);
        AddEntry(previous_, first_byte_);
      }
    } else {
      Emit(code, out, capacity, &count);  // a full table stays as it is until the next clear
    }
    previous_ = code;
  }
}

void GifLzwDecoder::AddEntry(uint32_t prefix, uint8_t suffix) {
  prefix_[next_code_] = uint16_t(prefix);
  suffix_[next_code_] = suffix;
  length_[next_code_] = uint16_t(length_[prefix] + 1);
  next_code_++;
  if (next_code_ == 1u << code_size_ && code_size_ < kMaxCodeSize) code_size_++;
}

void GifLzwDecoder::Emit(uint32_t code, uint8_t* out, uint32_t capacity, uint32_t* count) {
  const uint32_t length = length_[code];
  if (stack_count_ || length > capacity - *count) {
    Expand(code);
    first_byte_ = stack_[stack_count_ - 1];
    return;
  }
  // Back to front, as the prefixes lead; never more than `length` bytes.
  uint8_t* end = out + *count + length;
  for (uint32_t i = length; i > 1; i--) {
    *--end = suffix_[code];
    code = prefix_[code];
  }
  *--end = suffix_[code];
  first_byte_ = *end;
  *count += length;
}

void GifLzwDecoder::Expand(uint32_t code) {
  // Every entry's prefix was defined before it, so the walk ends at a root;
  // the bound keeps a damaged table from running past the stack.
  while (code > end_code_) {
    if (stack_count_ == kTableSize) FailWith(kOutOfRange);
    stack_[stack_count_++] = suffix_[code];
    code = prefix_[code];
  }
  if (stack_count_ == kTableSize) FailWith(kOutOfRange);
  stack_[stack_count_++] = suffix_[code];
}
