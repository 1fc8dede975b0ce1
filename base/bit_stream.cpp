/*
 * Cuts bit fields out of a byte run by gathering the touched bytes, at most five, into 64 bits.
 * Reads and alignment share one position that saturates at the 32-bit maximum instead of wrapping
 * back into the data.
 */
#include "base/bit_stream.h"

#include <algorithm>

void BitStream::Init(const uint8_t* data, uint32_t byte_count) {
  data_ = data;
  bit_size_ = std::min<uint32_t>(byte_count, UINT32_MAX / 8) * 8;
  bit_position_ = 0;
}

void BitStream::Advance(uint64_t bits) {
  bit_position_ = static_cast<uint32_t>(std::min<uint64_t>(bit_position_ + bits, UINT32_MAX));
}

uint32_t BitStream::GetBits(uint32_t bit_count) {
  if (bit_count < 1 || bit_count > 32) return 0;
  const uint32_t start = bit_position_;
  Advance(bit_count);
  if (start >= bit_size_) return 0;

  // The size is whole bytes, so every byte touched below lies inside the data.
  const uint32_t available = std::min(bit_count, bit_size_ - start);
  const uint32_t skip = start % 8;
  const uint32_t byte_count = (skip + available + 7) / 8;
  const uint8_t* bytes = data_ + start / 8;
  uint64_t gathered = 0;
  for (uint32_t i = 0; i < byte_count; ++i) gathered = (gathered << 8) | bytes[i];
  // With skip 6 and 5 bits available, two bytes are gathered and shifted right by 16 - 6 - 5 = 5.
  const uint64_t value =
      (gathered >> (byte_count * 8 - skip - available)) & ((uint64_t{1} << available) - 1);
  return static_cast<uint32_t>(value << (bit_count - available));
}

void BitStream::ByteAlign() { Advance((8 - bit_position_ % 8) % 8); }
