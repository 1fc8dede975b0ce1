// The 64-byte block buffering and the closing padding shared by MD5, SHA-1
// and SHA-256. Each passes its compression function for one block.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kDigestBlockSize = 64;

// Appends data to `buffer`, which holds `buffered` bytes (less than a block).
// Full blocks are compressed straight from the data without copying.
template <typename Compress>
void AppendToDigestBlocks(uint8_t (&buffer)[kDigestBlockSize], uint32_t buffered,
                          const uint8_t* data, uint32_t length, Compress&& compress) {
  if (length == 0) return;
  if (buffered > 0) {
    const uint32_t room = kDigestBlockSize - buffered;
    if (length < room) {
      std::memcpy(buffer + buffered, data, length);
      return;
    }
    std::memcpy(buffer + buffered, data, room);
    compress(buffer);
    data += room;
    length -= room;
  }
  for (; length >= kDigestBlockSize; data += kDigestBlockSize, length -= kDigestBlockSize) {
    compress(data);
  }
  if (length > 0) std::memcpy(buffer, data, length);
}

// Closes the message: 0x80, zeros up to 56 mod 64, then the 8-byte message
// length in the digest's byte order. Compresses one block, or two when the
// length field no longer fits.
template <typename Compress>
void PadLastDigestBlocks(uint8_t (&buffer)[kDigestBlockSize], uint32_t buffered,
                         const uint8_t (&length_field)[8], Compress&& compress) {
  constexpr uint32_t kLengthOffset = kDigestBlockSize - 8;
  buffer[buffered++] = 0x80;
  if (buffered > kLengthOffset) {
    std::memset(buffer + buffered, 0, kDigestBlockSize - buffered);
    compress(buffer);
    buffered = 0;
  }
  std::memset(buffer + buffered, 0, kLengthOffset - buffered);
  std::memcpy(buffer + kLengthOffset, length_field, 8);
  compress(buffer);
}
