/*
 * Grows one block by reallocation, so a pointer from End() goes stale once Reserve() has to grow
 * it.
 */
#include "codec/growable_output.h"

#include <algorithm>

#include "base/memory_manager.h"
#include "base/codec_limits.h"

namespace {

constexpr uint64_t kFirstCapacity = 4096;

}  // namespace

GrowableOutput::~GrowableOutput() { MemFree(data_); }

bool GrowableOutput::Reserve(uint64_t extra) {
  // While size_ stays within capacity_, and that within the limit, these subtractions cannot wrap;
  // size_ + extra could.
  if (extra <= capacity_ - size_) return true;
  if (extra > kMaxCodecBufferSize - size_) return false;
  // Doubling keeps the copies of a growing output linear in its size.
  const uint64_t capacity =
      std::min(std::max({size_ + extra, capacity_ * 2, kFirstCapacity}), kMaxCodecBufferSize);
  auto* data = static_cast<uint8_t*>(MemReallocEx(data_, capacity, 0));
  if (!data) return false;
  data_ = data;
  capacity_ = capacity;
  return true;
}

uint8_t* GrowableOutput::Detach(uint32_t* size) {
  uint8_t* data = data_;
  *size = uint32_t(size_);
  // Otherwise the destructor would free the block the caller now owns.
  data_ = nullptr;
  size_ = capacity_ = 0;
  return data;
}
