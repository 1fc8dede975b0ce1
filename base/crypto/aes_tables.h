// The Rijndael tables, computed at compile time from the field arithmetic
// of the standard: S-box, inverse S-box, round constants, and the lookup
// tables that fold SubBytes into MixColumns (and their inverses).
#pragma once

#include <cstdint>

#include "platform/core/byte_order.h"

struct AesTables {
  uint8_t sbox[256];
  uint8_t inverse_sbox[256];
  // encrypt[r][x]: the column that MixColumns makes of S(x) standing in row r,
  // as a big-endian word. decrypt[r][x]: the same for InvMixColumns of S⁻¹(x).
  uint32_t encrypt[4][256];
  uint32_t decrypt[4][256];
  // x^(i-1) in GF(2^8); index 0 is unused. 30 entries cover the longest
  // schedule: 120 words expanded from a 4-word key.
  uint8_t round_constants[30];
};

namespace aes_tables_detail {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t TimesX(uint8_t a) {
  return static_cast<uint8_t>(a << 1 ^ (a & 0x80 ? 0x1B : 0));
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  for (; b != 0; b >>= 1, a = TimesX(a)) {
    if (b & 1) product ^= a;
  }
  return product;
}

constexpr uint8_t RotateLeft8(uint8_t a, int count) {
  return static_cast<uint8_t>(a << count | a >> (8 - count));
}

constexpr uint32_t Column(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t{b0} << 24 | uint32_t{b1} << 16 | uint32_t{b2} << 8 | b3;
}

constexpr AesTables MakeAesTables() {
  AesTables tables{};

  // The powers of 3 run through every non-zero element, so the inverse of
  // 3^k is 3^(255-k).
  uint8_t power[255] = {};
  uint8_t log[256] = {};
  uint8_t element = 1;
  for (int k = 0; k < 255; ++k) {
    power[k] = element;
    log[element] = static_cast<uint8_t>(k);
    element = Multiply(element, 3);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t inverse = x == 0 ? 0 : power[(255 - log[x]) % 255];
    const uint8_t s = inverse ^ RotateLeft8(inverse, 1) ^ RotateLeft8(inverse, 2) ^
                      RotateLeft8(inverse, 3) ^ RotateLeft8(inverse, 4) ^ 0x63;
    tables.sbox[x] = s;
    tables.inverse_sbox[s] = static_cast<uint8_t>(x);
  }

  for (int x = 0; x < 256; ++x) {
    const uint8_t s = tables.sbox[x];
    const uint32_t mixed = Column(Multiply(s, 2), s, s, Multiply(s, 3));
    const uint8_t v = tables.inverse_sbox[x];
    const uint32_t unmixed =
        Column(Multiply(v, 14), Multiply(v, 9), Multiply(v, 13), Multiply(v, 11));
    for (int row = 0; row < 4; ++row) {
      tables.encrypt[row][x] = RotateRight32(mixed, 8 * row);
      tables.decrypt[row][x] = RotateRight32(unmixed, 8 * row);
    }
  }

  uint8_t constant = 1;
  for (int i = 1; i < 30; ++i, constant = TimesX(constant)) tables.round_constants[i] = constant;
  return tables;
}

}  // namespace aes_tables_detail

inline constexpr AesTables kAesTables = aes_tables_detail::MakeAesTables();
