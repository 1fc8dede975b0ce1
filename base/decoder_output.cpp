/*
 * Appends bytes to a fixed block, cutting each run to the room left, then hands the block to the
 * caller.
 */
#include "base/decoder_output.h"

#include <algorithm>
#include <cstring>

void DecoderOutput::Put(const uint8_t* bytes, uint32_t count) {
  // size_ never passes capacity_, so the subtraction cannot wrap.
  count = std::min(count, capacity_ - size_);
  if (count == 0) return;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

void DecoderOutput::Repeat(uint8_t byte, uint32_t count) {
  count = std::min(count, capacity_ - size_);
  if (count == 0) return;
  std::memset(data_ + size_, byte, count);
  size_ += count;
}

void DecoderOutput::Release(uint8_t** out, uint32_t* out_size) {
  if (size_ == 0) {
    MemFree(data_);
    data_ = nullptr;
  }
  *out = data_;
  *out_size = size_;
  // Keeps the destructor from freeing the caller's block.
  data_ = nullptr;
  size_ = capacity_ = 0;
}
