// Arrays of the JP2 header records, taken through the decoder's checked
// allocation and released with their owner.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/heap.h"

template <typename T>
class jp2_array {
  static_assert(std::is_trivially_copyable_v<T>, "records are plain data");

 public:
  jp2_array() = default;
  ~jp2_array() { MemFreeArray(items_); }
  jp2_array(const jp2_array&) = delete;
  jp2_array& operator=(const jp2_array&) = delete;

  // Holds at least `count` items: existing ones are kept, new ones are
  // `fill`. Growth is geometric when `geometric` is set, for arrays that grow
  // item by item as their box is read.
  void grow(int64_t count, const T& fill = T(), bool geometric = false) {
    if (count <= capacity_) return;
    int64_t capacity = count;
    if (geometric) capacity = std::max<int64_t>(count, capacity_ * 2);
    T* items = j2k_allocate_array<T>(uint64_t(capacity));
    std::copy(items_, items_ + capacity_, items);
    std::fill(items + capacity_, items + capacity, fill);
    MemFreeArray(items_);
    items_ = items;
    capacity_ = int(capacity);
  }

  int capacity() const { return capacity_; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T& operator[](int index) { return items_[index]; }
  const T& operator[](int index) const { return items_[index]; }

 private:
  T* items_ = nullptr;
  int capacity_ = 0;
};
