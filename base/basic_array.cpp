/*
 * Manages one block of memory for units whose size is fixed at construction. Inserting and storing
 * past the end both grow through SetSize, which alone allocates and chooses the spare capacity,
 * while RemoveAt only moves units down and lowers the size. Growth may move the block, so unit
 * addresses must be fetched again after it.
 */
#include "base/basic_array.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/container_size.h"

BasicArray::BasicArray(int32_t unit_size) : unit_size_(unit_size) { assert(unit_size > 0); }

BasicArray::~BasicArray() { MemFree(data_); }

void BasicArray::ZeroUnits(int32_t from, int32_t to) {
  std::memset(GetUnitAt(from), 0, static_cast<size_t>(to - from) * unit_size_);
}

void BasicArray::SetSize(int32_t count, int32_t grow_step) {
  if (grow_step != -1) grow_step_ = grow_step;
  if (count < 0) FatalOutOfMemory("negative array size");
  if (count == 0) {
    MemFree(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return;
  }
  if (!data_) {
    data_ = static_cast<uint8_t*>(MemAllocOrDie(CheckedSize(count, unit_size_)));
    size_ = capacity_ = count;
    ZeroUnits(0, count);
    return;
  }
  if (count <= capacity_) {
    // Units given up by an earlier shrink or removal still hold old bytes, so they are cleared
    // when they come back into use.
    if (count > size_) ZeroUnits(size_, count);
    size_ = count;
    return;
  }
  // With size and capacity 100 and no step set, the step is 100 / 8 = 12, so asking for 101 units
  // gives a capacity of 112.
  const int64_t step = grow_step_ ? grow_step_ : std::clamp(size_ / 8, 4, 1024);
  const int64_t new_capacity = std::max<int64_t>(count, capacity_ + step);
  data_ = static_cast<uint8_t*>(
      MemReallocOrDie(data_, CheckedSize(new_capacity, unit_size_)));
  capacity_ = static_cast<int32_t>(new_capacity);
  ZeroUnits(size_, capacity_);
  size_ = count;
}

uint8_t* BasicArray::InsertSpaceAt(int32_t index, int32_t count) {
  if (index < 0 || count < 0) FatalOutOfMemory("negative array index or count");
  const int32_t old_size = size_;
  // Size 3, index 5 and count 2 give size 7, with units 3 and 4 zeroed as well.
  if (index >= old_size) {
    SetSize(CheckedSize(int64_t{index} + count));
    return GetUnitAt(index);
  }
  SetSize(CheckedSize(int64_t{old_size} + count));
  std::memmove(GetUnitAt(index + count), GetUnitAt(index),
               static_cast<size_t>(old_size - index) * unit_size_);
  ZeroUnits(index, index + count);
  return GetUnitAt(index);
}

void BasicArray::RemoveAt(int32_t index, int32_t count) {
  // A negative index is clipped only after the end is worked out: index -2 with count 5 removes
  // units 0 to 2.
  const int64_t begin = std::max(index, 0);
  const int64_t end = std::min<int64_t>(int64_t{index} + count, size_);
  if (end <= begin) return;
  std::memmove(GetUnitAt(static_cast<int32_t>(begin)), GetUnitAt(static_cast<int32_t>(end)),
               static_cast<size_t>(size_ - end) * unit_size_);
  size_ -= static_cast<int32_t>(end - begin);
}

void PtrArray::SetAtGrow(int32_t index, void* pointer) {
  if (index < 0) FatalOutOfMemory("negative array index");
  if (index >= GetSize()) SetSize(CheckedSize(int64_t{index} + 1));
  reinterpret_cast<void**>(GetData())[index] = pointer;
}

void* PtrArray::GetAt(int32_t index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return reinterpret_cast<void**>(GetData())[index];
}
