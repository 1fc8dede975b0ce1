// The block buffering and the closing padding shared by MD5, SHA-1 and
// SHA-256 (64-byte blocks) and by SHA-384 and SHA-512 (128-byte blocks).
// Each passes its compression function for one block.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kDigestBlockSize = 64;
constexpr uint32_t kWideDigestBlockSize = 128;

// Appends data to `buffer`, which holds `buffered` bytes (less than a block).
// Full blocks are compressed straight from the data without copying.
template <uint32_t kBlockSize, typename Compress>
void AppendToDigestBlocks(uint8_t (&buffer)[kBlockSize], uint32_t buffered, const uint8_t* data,
                          uint32_t length, Compress&& compress) {
  if (length == 0) return;
  if (buffered > 0) {
    const uint32_t room = kBlockSize - buffered;
    if (length < room) {
      std::memcpy(buffer + buffered, data, length);
      return;
    }
    std::memcpy(buffer + buffered, data, room);
    compress(buffer);
    data += room;
    length -= room;
  }
  for (; length >= kBlockSize; data += kBlockSize, length -= kBlockSize) compress(data);
  if (length > 0) std::memcpy(buffer, data, length);
}

// Closes the message: 0x80, zeros up to the length field, then the message
// length in the digest's byte order, in the last eighth of the block (8
// bytes of 64, 16 of 128). Compresses one block, or two when the length
// field no longer fits.
template <uint32_t kBlockSize, typename Compress>
void PadLastDigestBlocks(uint8_t (&buffer)[kBlockSize], uint32_t buffered,
                         const uint8_t (&length_field)[kBlockSize / 8], Compress&& compress) {
  constexpr uint32_t kLengthOffset = kBlockSize - kBlockSize / 8;
  buffer[buffered++] = 0x80;
  if (buffered > kLengthOffset) {
    std::memset(buffer + buffered, 0, kBlockSize - buffered);
    compress(buffer);
    buffered = 0;
  }
  std::memset(buffer + buffered, 0, kLengthOffset - buffered);
  std::memcpy(buffer + kLengthOffset, length_field, kBlockSize / 8);
  compress(buffer);
}
