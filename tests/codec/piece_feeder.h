// Feeds a whole file to an incremental decoder in pieces of a fixed size, as
// a caller reading a file would: each new window is the bytes the decoder
// left unused plus the next piece, and a seek starts over at an offset.
#pragma once

#include <cstdint>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

class PieceFeeder {
 public:
  // `piece` 0 feeds the whole rest of the file at once.
  PieceFeeder(const Bytes& file, size_t piece) : file_(file), piece_(piece) {}

  // The next window: `unused` bytes of the last window, then the next piece.
  // False when the file has nothing more to add.
  bool Refill(const uint8_t* unused, uint32_t unused_size);
  void SeekTo(uint64_t offset);

  const uint8_t* data() const { return window_.data(); }
  uint32_t size() const { return uint32_t(window_.size()); }
  // File position of the window's first byte.
  uint32_t window_position() const { return window_position_; }

  // Calls `entry` until it needs no more input or the file is used up;
  // `feed(data, size)` hands a window to the decoder and `unused(&data)`
  // asks it what it left.
  template <typename Entry, typename Feed, typename Unused>
  int Drive(Entry entry, Feed feed, Unused unused) {
    int result;
    while ((result = entry()) == 2) {
      const uint8_t* left = nullptr;
      const uint32_t left_size = unused(&left);
      if (!Refill(left, left_size)) break;
      feed(data(), size());
    }
    return result;
  }

 private:
  const Bytes& file_;
  size_t piece_;
  uint64_t next_ = 0;
  uint32_t window_position_ = 0;
  Bytes window_;
};

}  // namespace kqtest
