// Field reads of the header-box readers: each answers false when the box
// has no more bytes.
#pragma once

#include <cstdint>

#include "jpeg2000/jp2/jp2_array.h"
#include "jpeg2000/jp2/jp2_input_box.h"

inline bool read_u8(jp2_input_box& box, uint8_t& value) { return box.read(&value, 1) == 1; }

inline bool read_s8(jp2_input_box& box, int& value) {
  uint8_t byte = 0;
  if (!read_u8(box, byte)) return false;
  value = int8_t(byte);
  return true;
}

inline bool read_u16(jp2_input_box& box, int& value) {
  uint16_t word = 0;
  if (!box.read_big_endian_u16(word)) return false;
  value = word;
  return true;
}

// The rest of the box's body into `bytes`, which grows as the bytes arrive,
// so that a length the box only claims asks for no memory. Answers the number
// of bytes read.
int read_rest_of_box(jp2_input_box& box, jp2_array<uint8_t>& bytes);

// A bit-depth byte of ihdr, bpcc or pclr as a signed depth: -(b + 1) for a
// signed component, b + 1 otherwise, b being the low seven bits.
inline int bit_depth_from_byte(uint8_t byte) {
  const int magnitude = (byte & 0x7F) + 1;
  return (byte & 0x80) ? -magnitude : magnitude;
}
