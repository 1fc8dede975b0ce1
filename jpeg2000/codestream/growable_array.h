// An array of the decoder that grows on demand through the checked
// allocation and never shrinks; growing discards the contents unless asked
// to keep them.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg2000/codestream/heap.h"

template <typename T>
class growable_array {
 public:
  growable_array() = default;
  growable_array(const growable_array&) = delete;
  growable_array& operator=(const growable_array&) = delete;
  ~growable_array() {
    if (items_) j2k_release_scratch(items_);
  }

  // `spare_before` entries stay reachable in front of element 0.
  void grow(uint64_t count, bool keep, uint64_t spare_before = 0) {
    if (count <= capacity_) return;
    T* fresh = static_cast<T*>(j2k_allocate(count + spare_before, sizeof(T), j2k_heap_entry::ex));
    if (items_) {
      if (keep) std::memcpy(fresh + spare_before, data(), size_t(capacity_ * sizeof(T)));
      j2k_release_scratch(items_);
    }
    items_ = fresh;
    capacity_ = count;
    spare_ = spare_before;
  }
  T* data() { return items_ ? items_ + spare_ : nullptr; }
  const T* data() const { return items_ ? items_ + spare_ : nullptr; }
  T& operator[](uint64_t index) { return items_[spare_ + index]; }
  uint64_t capacity() const { return capacity_; }

 private:
  T* items_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t spare_ = 0;
};
