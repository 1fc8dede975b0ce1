// Loads and stores of 16-, 32- and 64-bit words in big- and little-endian
// byte order on bytes of any alignment. They go byte by byte rather than
// through cast pointers; compilers fold them into single moves. They sit in
// the lowest library so that the platform and every library above it share
// them.
#pragma once

#include <cstdint>

inline uint16_t LoadBigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline uint32_t LoadBigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

inline uint64_t LoadBigEndian64(const uint8_t* bytes) {
  return uint64_t{LoadBigEndian32(bytes)} << 32 | LoadBigEndian32(bytes + 4);
}

inline void StoreBigEndian16(uint8_t* bytes, uint16_t word) {
  bytes[0] = static_cast<uint8_t>(word >> 8);
  bytes[1] = static_cast<uint8_t>(word);
}

inline void StoreBigEndian32(uint8_t* bytes, uint32_t word) {
  bytes[0] = static_cast<uint8_t>(word >> 24);
  bytes[1] = static_cast<uint8_t>(word >> 16);
  bytes[2] = static_cast<uint8_t>(word >> 8);
  bytes[3] = static_cast<uint8_t>(word);
}

inline void StoreBigEndian64(uint8_t* bytes, uint64_t word) {
  StoreBigEndian32(bytes, static_cast<uint32_t>(word >> 32));
  StoreBigEndian32(bytes + 4, static_cast<uint32_t>(word));
}

inline uint16_t LoadLittleEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t LoadLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

inline uint64_t LoadLittleEndian64(const uint8_t* bytes) {
  return LoadLittleEndian32(bytes) | uint64_t{LoadLittleEndian32(bytes + 4)} << 32;
}

inline void StoreLittleEndian16(uint8_t* bytes, uint16_t word) {
  bytes[0] = static_cast<uint8_t>(word);
  bytes[1] = static_cast<uint8_t>(word >> 8);
}

inline void StoreLittleEndian32(uint8_t* bytes, uint32_t word) {
  bytes[0] = static_cast<uint8_t>(word);
  bytes[1] = static_cast<uint8_t>(word >> 8);
  bytes[2] = static_cast<uint8_t>(word >> 16);
  bytes[3] = static_cast<uint8_t>(word >> 24);
}

inline void StoreLittleEndian64(uint8_t* bytes, uint64_t word) {
  StoreLittleEndian32(bytes, static_cast<uint32_t>(word));
  StoreLittleEndian32(bytes + 4, static_cast<uint32_t>(word >> 32));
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
