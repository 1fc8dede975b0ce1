// The output block of the text-level stream decoders: sized by a first pass
// over the input, filled by a second pass that never writes past it.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class DecoderOutput {
 public:
  // Largest output a decoder hands back.
  static constexpr uint64_t kMaxSize = INT32_MAX;

  // False when `capacity` passes kMaxSize or cannot be allocated; a
  // capacity of 0 allocates nothing and succeeds.
  bool Allocate(uint64_t capacity) {
    if (capacity > kMaxSize) return false;
    capacity_ = static_cast<uint32_t>(capacity);
    if (capacity_ == 0) return true;
    data_ = static_cast<uint8_t*>(MemAlloc(capacity_));
    return data_ != nullptr;
  }
  ~DecoderOutput() { MemFree(data_); }

  // Bytes beyond the capacity are dropped: the sizing pass makes that
  // impossible, this only keeps a mistake from becoming an overrun.
  void Put(uint8_t byte) {
    if (size_ < capacity_) data_[size_++] = byte;
  }
  void Put(const uint8_t* bytes, uint32_t count);
  void Repeat(uint8_t byte, uint32_t count);

  // Hands the block over; an empty result gives null and frees the block.
  void Release(uint8_t** out, uint32_t* out_size);

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};
