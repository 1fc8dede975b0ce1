// The bytes one decoding context reads, with a byte position and, for the
// bit-wise readers, a bit offset inside the byte at the position.
#pragma once

#include <cstdint>

#include "platform/core/byte_order.h"

class Jbig2Allocator;

struct Jbig2Stream {
  Jbig2Allocator* allocator = nullptr;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;
  uint32_t bit_offset = 0;
  // Readers of a segment's data part stop here: the end of the part when its
  // length is known, else `size`.
  uint32_t end = 0;

  uint32_t Remaining() const { return position < end ? end - position : 0; }
  // Moves by `count` bytes, never past `size`.
  void Advance(uint64_t count) {
    position = uint32_t(position + count < size ? position + count : size);
  }
  void RoundUpBitOffset() {
    if (bit_offset == 0) return;
    bit_offset = 0;
    Advance(1);
  }
  bool ReadByte(uint8_t* value) {
    if (Remaining() < 1) return false;
    *value = data[position++];
    return true;
  }
  bool ReadU16(uint32_t* value) {
    if (Remaining() < 2) return false;
    *value = LoadBigEndian16(data + position);
    position += 2;
    return true;
  }
  bool ReadU32(uint32_t* value) {
    if (Remaining() < 4) return false;
    *value = LoadBigEndian32(data + position);
    position += 4;
    return true;
  }
  // One bit at the position and bit offset, most significant first.
  bool ReadBit(uint32_t* bit) {
    if (position >= end) return false;
    *bit = (data[position] >> (7 - bit_offset)) & 1;
    if (++bit_offset == 8) {
      bit_offset = 0;
      position++;
    }
    return true;
  }
};
