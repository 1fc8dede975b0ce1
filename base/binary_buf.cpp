/*
 * Keeps a run of bytes in one block, size_ of them in use out of capacity_. Appending is insertion
 * at the end, and insertion makes room through ExpandBuf, which may move the block and so end the
 * use of earlier pointers into it.
 */
#include "base/binary_buf.h"

#include <algorithm>
#include <cstring>

#include "base/byte_string.h"
#include "base/container_size.h"

BinaryBuf::~BinaryBuf() { MemFree(data_); }

void BinaryBuf::EstimateSize(int32_t size, int32_t grow_step) {
  grow_step_ = grow_step;
  if (capacity_ < size) ExpandBuf(size - size_);
}

void BinaryBuf::ExpandBuf(int32_t extra) {
  const int64_t needed = int64_t{size_} + extra;
  if (needed <= capacity_) return;
  const int64_t step = grow_step_ ? grow_step_ : std::max(capacity_ / 4, 128);
  // With size_ and capacity_ 100 and 10 extra bytes, the default step is max(25, 128), giving 238;
  // a negative step counts as 0.
  const int32_t new_capacity = CheckedSize(needed + std::max<int64_t>(step, 0));
  data_ = static_cast<uint8_t*>(MemReallocOrDie(data_, new_capacity));
  capacity_ = new_capacity;
}

void BinaryBuf::AppendBlock(const void* data, int32_t count) {
  InsertBlock(size_, data, count);
}

void BinaryBuf::InsertBlock(int32_t position, const void* data, int32_t count) {
  if (count < 0) FatalOutOfMemory("negative byte count");
  if (count == 0) return;
  position = std::clamp(position, 0, size_);
  ExpandBuf(count);
  std::memmove(data_ + position + count, data_ + position, size_ - position);
  // Null data opens the gap without filling it, and its bytes are not zeroed.
  if (data) std::memcpy(data_ + position, data, count);
  size_ += count;
}

ByteString BinaryBuf::GetByteString() const { return ByteString(data_, size_); }

void BinaryBuf::ShrinkToSize() {
  if (size_ == capacity_) return;
  if (size_ == 0) {
    MemFree(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  // A failed resize keeps the larger block, which is still correct.
  if (void* data = MemReallocEx(data_, size_, kMemMayFail)) {
    data_ = static_cast<uint8_t*>(data);
    capacity_ = size_;
  }
}

// The caller takes over the block and must free it; the emptied buffer can be used again.
uint8_t* BinaryBuf::DetachBuffer() {
  uint8_t* data = data_;
  data_ = nullptr;
  size_ = capacity_ = 0;
  return data;
}
