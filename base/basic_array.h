// Growable arrays of fixed-size units. Units that enter an array when it grows
// are always zero-filled.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class BasicArray : public ManagedObject {
 public:
  explicit BasicArray(int32_t unit_size);
  ~BasicArray();
  BasicArray(const BasicArray&) = delete;
  BasicArray& operator=(const BasicArray&) = delete;

  // A grow step of -1 keeps the current one; a step of 0 grows by a size / 8
  // clamped to 4..1024 units. Size 0 frees the data; shrinking frees nothing.
  void SetSize(int32_t count, int32_t grow_step = -1);
  // Opens `count` zeroed units at `index` and returns the first; an index at
  // or past the end grows the array to index + count.
  uint8_t* InsertSpaceAt(int32_t index, int32_t count);
  // Removes the units of [index, index + count) that lie inside the array.
  void RemoveAt(int32_t index, int32_t count = 1);

  int32_t GetSize() const { return size_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetUnitSize() const { return unit_size_; }
  uint8_t* GetData() const { return data_; }
  // Address of unit `index`; the caller keeps the index below the size.
  uint8_t* GetUnitAt(int32_t index) const {
    return data_ + static_cast<int64_t>(index) * unit_size_;
  }

 private:
  void ZeroUnits(int32_t from, int32_t to);

  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
  int32_t grow_step_ = 0;
  int32_t unit_size_;
};

// An array of pointers, which it does not own.
class PtrArray : public BasicArray {
 public:
  PtrArray() : BasicArray(sizeof(void*)) {}

  // Stores `pointer` at `index`, growing the array first when the index lies
  // past the end.
  void SetAtGrow(int32_t index, void* pointer);
  // The pointer at `index`; null outside the array.
  void* GetAt(int32_t index) const;
};
