// The variable-length LZW of GIF image data: codes of root size + 1 up to 12
// bits, least significant bit first, with clear and end codes.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class GifLzwDecoder : public ManagedObject {
 public:
  enum Result { kError = 0, kEnd = 1, kNeedInput = 2, kOutputFull = 3 };

  static constexpr uint32_t kMinRootSize = 1;
  static constexpr uint32_t kMaxRootSize = 11;

  // Starts a new stream; `root_size` must lie within the bounds above.
  void Start(uint32_t root_size);
  // The next data sub-block; it must stay valid until Decode asks for more.
  void SetInput(const uint8_t* data, uint32_t size) {
    input_ = data;
    input_size_ = size;
  }
  // Decodes into `out` (capacity bytes; *produced says how many were
  // written). kOutputFull: the output is full and more is pending; kEnd:
  // the end code was read; kNeedInput: the sub-block is used up. A damaged
  // stream raises CodecFailure.
  Result Decode(uint8_t* out, uint32_t capacity, uint32_t* produced);

 private:
  static constexpr uint32_t kTableSize = 4096;
  static constexpr uint32_t kMaxCodeSize = 12;
  static constexpr uint32_t kNoCode = 0xFFFF;

  void ClearTable();
  void AddEntry(uint32_t prefix, uint8_t suffix);
  // Writes the string of `code` at out[*count] when it fits and nothing is
  // pending, else stacks it; notes its first byte either way.
  void Emit(uint32_t code, uint8_t* out, uint32_t capacity, uint32_t* count);
  // Stacks the string of `code`, last byte first.
  void Expand(uint32_t code);

  uint32_t root_size_ = 0;
  uint32_t code_size_ = 0;
  uint32_t clear_code_ = 0;
  uint32_t end_code_ = 0;
  uint32_t next_code_ = 0;
  uint32_t previous_ = kNoCode;
  uint8_t first_byte_ = 0;
  const uint8_t* input_ = nullptr;
  uint32_t input_size_ = 0;
  uint32_t bits_ = 0;
  uint32_t bit_count_ = 0;
  uint32_t stack_count_ = 0;
  uint8_t stack_[kTableSize] = {};
  uint16_t prefix_[kTableSize] = {};
  uint8_t suffix_[kTableSize] = {};
  uint16_t length_[kTableSize] = {};  // bytes in the string of each code
};
