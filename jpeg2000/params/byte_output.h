// Where parameter classes write their marker segments: a sink of bytes with
// big-endian helpers for the segment fields.
#pragma once

#include <cstddef>
#include <cstdint>

class j2k_byte_output {
 public:
  virtual ~j2k_byte_output() = default;
  virtual void put_bytes(const uint8_t* bytes, size_t count) = 0;

  void put_byte(uint32_t value) {
    const uint8_t bytes[1] = {uint8_t(value)};
    put_bytes(bytes, 1);
  }
  void put_u16(uint32_t value) {
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    put_bytes(bytes, 2);
  }
  void put_u32(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    put_bytes(bytes, 4);
  }
};
