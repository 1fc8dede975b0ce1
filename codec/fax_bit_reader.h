// Reads fax data most significant bit first. It never touches a byte at or
// past the end of the data: bits beyond it read as 0, and the position
// never passes the end.
#pragma once

#include <cstdint>
#include <cstring>

class FaxBitReader {
 public:
  FaxBitReader(const uint8_t* data, uint32_t size, uint64_t position)
      : data_(data),
        size_(size),
        bit_length_(uint64_t{size} * 8),
        position_(position < bit_length_ ? position : bit_length_) {}

  uint64_t position() const { return position_; }
  uint64_t bit_length() const { return bit_length_; }
  uint64_t Remaining() const { return bit_length_ - position_; }
  bool AtEnd() const { return position_ >= bit_length_; }

  // The next `count` bits (1 to 25) as a number.
  uint32_t Peek(int count) const {
    const uint64_t index = position_ >> 3;
    uint32_t word = 0;
    if (index + 4 <= size_) {
      std::memcpy(&word, data_ + index, 4);
      word = __builtin_bswap32(word);
    } else {
      for (uint64_t i = index; i < index + 4; i++) word = word << 8 | (i < size_ ? data_[i] : 0);
    }
    return word << (position_ & 7) >> (32 - count);
  }

  void Skip(uint64_t count) { position_ = count < Remaining() ? position_ + count : bit_length_; }
  void SkipToEnd() { position_ = bit_length_; }
  void AlignToByte() { position_ = (position_ + 7) & ~uint64_t{7}; }

  // Moves just behind the next 1 bit; false (at the end) when none is left.
  bool SkipPastNextOne() {
    const uint64_t one = NextOne(bit_length_);
    position_ = one < bit_length_ ? one + 1 : bit_length_;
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
  const uint8_t* data_;
  uint64_t size_;
  uint64_t bit_length_;
  uint64_t position_;
};
