// Reads fax data most significant bit first. It never touches a byte at or
// past the end of the data: bits beyond it read as 0, and the position
// never passes the end. The next bits wait in a 64-bit window, so that
// looking at a code and moving past it are shifts.
#pragma once

#include <cstdint>

#include "platform/core/byte_order.h"

class FaxBitReader {
 public:
  FaxBitReader(const uint8_t* data, uint32_t size, uint64_t position)
      : data_(data), size_(size), bit_length_(uint64_t{size} * 8) {
    MoveTo(position < bit_length_ ? position : bit_length_);
  }

  uint64_t position() const { return position_; }
  uint64_t bit_length() const { return bit_length_; }
  uint64_t Remaining() const { return bit_length_ - position_; }
  bool AtEnd() const { return position_ >= bit_length_; }

  // The next `count` bits (1 to 32) as a number.
  uint32_t Peek(int count) const { return uint32_t(window_ >> (64 - count)); }

  void Skip(uint64_t count) {
    if (count > Remaining()) {
      MoveTo(bit_length_);
    } else if (count <= kMinWindowBits) {
      position_ += count;
      window_ <<= count;
      window_bits_ -= int(count);
      if (window_bits_ < kMinWindowBits) Refill();
    } else {
      MoveTo(position_ + count);
    }
  }
  void SkipToEnd() { MoveTo(bit_length_); }
  void AlignToByte() { Skip(-position_ & 7); }

  // Moves just behind the next 1 bit; false (at the end) when none is left.
  bool SkipPastNextOne() {
    const uint64_t one = NextOne(bit_length_);
    MoveTo(one < bit_length_ ? one + 1 : bit_length_);
    return one < bit_length_;
  }

  // The position of the next 1 bit, looking no further than `limit`
  // (returned when there is none before it).
  uint64_t NextOne(uint64_t limit) const {
    if (limit > bit_length_) limit = bit_length_;
    uint64_t at = position_;
    while (at < limit) {
      const uint8_t byte = uint8_t(data_[at >> 3] << (at & 7));
      if (byte) {
        const uint64_t found = at + uint64_t(__builtin_clz(byte) - 24);
        return found < limit ? found : limit;
      }
      at = (at | 7) + 1;
    }
    return limit;
  }

 private:
  // Peek may look this far ahead, so the window never holds fewer bits.
  static constexpr int kMinWindowBits = 32;

  void MoveTo(uint64_t position) {
    position_ = position;
    next_byte_ = position >> 3;
    window_ = 0;
    window_bits_ = 0;
    Refill();
    window_ <<= position & 7;
    window_bits_ -= int(position & 7);
  }

  // Tops the window up to at least 56 bits, from bytes after the last one
  // taken; past the data they are 0.
  void Refill() {
    if (next_byte_ + 8 <= size_) {
      window_ |= LoadBigEndian64(data_ + next_byte_) >> window_bits_;
      const int bytes = (63 - window_bits_) >> 3;
      next_byte_ += uint64_t(bytes);
      window_bits_ += bytes * 8;
      return;
    }
    for (; window_bits_ <= 56; window_bits_ += 8, next_byte_++) {
      if (next_byte_ < size_) window_ |= uint64_t{data_[next_byte_]} << (56 - window_bits_);
    }
  }

  const uint8_t* data_;
  uint64_t size_;
  uint64_t bit_length_;
  uint64_t position_ = 0;
  uint64_t window_ = 0;     // the bits from position_ on, first bit highest
  int window_bits_ = 0;     // how many of them were loaded
  uint64_t next_byte_ = 0;  // the byte that follows them
};
