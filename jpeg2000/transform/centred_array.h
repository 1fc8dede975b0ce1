// A scratch array indexed -half..half around its centre, as the taps of an
// impulse response and the work buffers that build them are.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/heap.h"

template <typename T>
class centred_array {
 public:
  explicit centred_array(int half) : half_(half), items_(2 * uint64_t(half) + 1) { clear(); }
  int half() const { return half_; }
  T& operator[](int k) { return items_[uint64_t(k + half_)]; }
  const T* centre() { return &items_[uint64_t(half_)]; }
  void clear() {
    for (int k = -half_; k <= half_; ++k) (*this)[k] = T(0);
  }

 private:
  int half_;
  j2k_scratch<T> items_;
};
