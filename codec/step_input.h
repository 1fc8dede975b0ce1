// The input window of a decoder fed in pieces. A decoding step takes the
// bytes it needs from the window only when they are all there; when they are
// not, the step gives up and starts again from its beginning once the caller
// has fed more (the caller keeps the unused bytes and feeds them again with
// the new ones). A finished step commits what it took.
#pragma once

#include <cstdint>

class StepInput {
 public:
  // A new window; whatever the old one held is forgotten.
  void Set(const uint8_t* data, uint32_t size) {
    data_ = data;
    size_ = size;
    committed_ = 0;
    taken_ = 0;
  }
  void Drop() { Set(nullptr, 0); }

  // `count` bytes of the current step, or null when the window has fewer left.
  const uint8_t* Take(uint32_t count) {
    if (count > size_ - taken_) return nullptr;
    const uint8_t* bytes = data_ + taken_;
    taken_ += count;
    return bytes;
  }
  // Up to `count` bytes of the current step; *got says how many.
  const uint8_t* TakeUpTo(uint32_t count, uint32_t* got) {
    *got = count < size_ - taken_ ? count : size_ - taken_;
    return Take(*got);
  }

  void Commit() { committed_ = taken_; }
  // Starts the current step over from its last commit.
  void Restart() { taken_ = committed_; }

  // Bytes of the window the decoder has not committed, and where they start
  // (null when none).
  uint32_t Available(const uint8_t** data) const {
    *data = committed_ < size_ ? data_ + committed_ : nullptr;
    return size_ - committed_;
  }
  // Bytes taken from this window so far, committed or not.
  uint32_t Consumed() const { return taken_; }

 private:
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t committed_ = 0;
  uint32_t taken_ = 0;
};
