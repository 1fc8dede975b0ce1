// LZW decoding of PDF's LZWDecode data: 9- to 12-bit codes, most significant
// bit first, 256 clears the table, 257 ends the data.
#pragma once

#include <cstdint>

class LzwDecoder {
 public:
  static constexpr int kSuccess = 0;
  static constexpr int kStringCodeFirst = 2;  // a string code where a literal was required
  static constexpr int kOutputFull = -5;

  // Decodes `*src_size` bytes at `src` into `output`, which holds
  // `*out_size` bytes; a null `output` only counts. `early_change` other than
  // 0 is taken as 1. On return *out_size is the number of bytes produced and
  // *src_size the input bytes used.
  int Decode(uint8_t* output, uint64_t* out_size, const uint8_t* src, uint32_t* src_size,
             int early_change);

 private:
  static constexpr uint32_t kTableSize = 4094;
  static constexpr uint32_t kMaxExpansion = 4000;

  void ResetTable();
  void AddEntry(uint32_t previous_code, uint8_t last_byte);
  // Puts the string of `code` on the stack, last byte first, and gives its
  // first byte; strings longer than the stack are cut.
  uint8_t ExpandCode(uint32_t code);
  // Emits the stacked string in order; false when it does not fit.
  bool EmitStack();
  bool Emit(uint8_t byte);

  uint8_t* output_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t out_count_ = 0;
  uint32_t early_change_ = 0;
  uint32_t entry_count_ = 0;
  uint32_t code_size_ = 9;
  uint32_t stack_size_ = 0;
  uint32_t table_[kTableSize];  // previous code × 65536 + last byte
  uint8_t stack_[kMaxExpansion];
};
