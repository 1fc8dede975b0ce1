// Loads and stores of 16-, 32- and 64-bit words in big- and little-endian
// byte order on bytes of any alignment. The bytes are copied into a word
// (memcpy, which compilers turn into one move at any alignment) and swapped
// with the compiler's byte swap where the machine's order differs: a single
// move and swap also in the loops where a byte-by-byte form is not always
// recognised. They sit in the lowest library so that the platform and every
// library above it share them.
#pragma once

#include <cstdint>
#include <cstring>

namespace byte_order_internal {

constexpr bool kHostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

inline uint16_t Swap(uint16_t word) { return __builtin_bswap16(word); }
inline uint32_t Swap(uint32_t word) { return __builtin_bswap32(word); }
inline uint64_t Swap(uint64_t word) { return __builtin_bswap64(word); }

template <typename Word>
inline Word Load(const uint8_t* bytes, bool big_endian) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return big_endian == kHostIsBigEndian ? word : Swap(word);
}

template <typename Word>
inline void Store(uint8_t* bytes, Word word, bool big_endian) {
  if (big_endian != kHostIsBigEndian) word = Swap(word);
  std::memcpy(bytes, &word, sizeof word);
}

}  // namespace byte_order_internal

inline uint16_t LoadBigEndian16(const uint8_t* bytes) {
  return byte_order_internal::Load<uint16_t>(bytes, true);
}

inline uint32_t LoadBigEndian32(const uint8_t* bytes) {
  return byte_order_internal::Load<uint32_t>(bytes, true);
}

inline uint64_t LoadBigEndian64(const uint8_t* bytes) {
  return byte_order_internal::Load<uint64_t>(bytes, true);
}

inline void StoreBigEndian16(uint8_t* bytes, uint16_t word) {
  byte_order_internal::Store(bytes, word, true);
}

inline void StoreBigEndian32(uint8_t* bytes, uint32_t word) {
  byte_order_internal::Store(bytes, word, true);
}

inline void StoreBigEndian64(uint8_t* bytes, uint64_t word) {
  byte_order_internal::Store(bytes, word, true);
}

inline uint16_t LoadLittleEndian16(const uint8_t* bytes) {
  return byte_order_internal::Load<uint16_t>(bytes, false);
}

inline uint32_t LoadLittleEndian32(const uint8_t* bytes) {
  return byte_order_internal::Load<uint32_t>(bytes, false);
}

inline uint64_t LoadLittleEndian64(const uint8_t* bytes) {
  return byte_order_internal::Load<uint64_t>(bytes, false);
}

inline void StoreLittleEndian16(uint8_t* bytes, uint16_t word) {
  byte_order_internal::Store(bytes, word, false);
}

inline void StoreLittleEndian32(uint8_t* bytes, uint32_t word) {
  byte_order_internal::Store(bytes, word, false);
}

inline void StoreLittleEndian64(uint8_t* bytes, uint64_t word) {
  byte_order_internal::Store(bytes, word, false);
}

// Word rotations for the digests and ciphers, by 0 to width - 1 bits; the
// mask keeps a rotation by 0 defined.
inline uint32_t RotateLeft32(uint32_t word, int count) {
  return word << count | word >> ((32 - count) & 31);
}

constexpr uint32_t RotateRight32(uint32_t word, int count) {
  return word >> count | word << ((32 - count) & 31);
}

constexpr uint64_t RotateRight64(uint64_t word, int count) {
  return word >> count | word << ((64 - count) & 63);
}
