// Most-significant-first bit reader over bytes it does not own.
#pragma once

#include <cstdint>

class BitStream {
 public:
  // Reads `byte_count` bytes from the start; the size in bits is capped at
  // the largest whole-byte count of bits that 32 bits hold.
  void Init(const uint8_t* data, uint32_t byte_count);
  // The next `bit_count` bits (1 to 32) as an unsigned value. Bits past the
  // end read as 0 and the position still advances, so loops that run until
  // the position reaches the size stop. Other counts give 0 and move nothing.
  uint32_t GetBits(uint32_t bit_count);
  // Moves the position up to the next whole byte.
  void ByteAlign();

  uint32_t GetPosition() const { return bit_position_; }
  uint32_t GetSizeInBits() const { return bit_size_; }

 private:
  void Advance(uint64_t bits);

  uint32_t bit_position_ = 0;
  uint32_t bit_size_ = 0;
  const uint8_t* data_ = nullptr;
};
