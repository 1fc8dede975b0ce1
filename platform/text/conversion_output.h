// The output side of a code-page conversion.
#pragma once

#include <cstddef>

namespace kq {

enum class ConversionStatus {
  kDone,
  kBufferTooSmall,
  kInvalidInput,           // only when the caller asked to fail on it
  kConverterUnavailable,   // the system cannot convert this code page
};

// A caller's buffer of fixed capacity, or none when the caller only asks how
// long the result is (Windows' count mode). Counts every unit either way.
template <typename Unit>
class ConversionOutput {
 public:
  // A null buffer counts only.
  ConversionOutput(Unit* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  // False when the buffer is full; nothing is ever written past its end.
  bool Put(Unit unit) {
    if (buffer_) {
      if (count_ == capacity_) return false;
      buffer_[count_] = unit;
    }
    ++count_;
    return true;
  }

  bool Put(const Unit* units, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      if (!Put(units[i])) return false;
    }
    return true;
  }

  size_t count() const { return count_; }

 private:
  Unit* buffer_;
  size_t capacity_;
  size_t count_ = 0;
};

}  // namespace kq
