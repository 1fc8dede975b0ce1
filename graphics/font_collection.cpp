#include "graphics/font_collection.h"

#include <cstring>

namespace {

constexpr size_t kFaceCountOffset = 8;
constexpr size_t kFirstFaceOffset = 12;

uint32_t ReadBigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

uint32_t CollectionChecksum(const uint8_t* data, size_t size) {
  uint8_t block[kCollectionChecksumBytes] = {};
  if (size > sizeof(block)) size = sizeof(block);
  if (size) std::memcpy(block, data, size);
  uint32_t sum = 0;
  for (size_t at = 0; at < sizeof(block); at += 4) {
    sum += uint32_t{block[at]} | uint32_t{block[at + 1]} << 8 | uint32_t{block[at + 2]} << 16 |
           uint32_t{block[at + 3]} << 24;
  }
  return sum;
}

ByteString CollectionCacheKey(uint32_t size, uint32_t checksum) {
  ByteString key;
  key.Format("%d:%d", static_cast<int32_t>(size), static_cast<int32_t>(checksum));
  return key;
}

uint32_t CollectionFaceIndex(const uint8_t* data, size_t size, uint32_t face_offset) {
  if (size < kFirstFaceOffset) return 0;
  const size_t listed = ReadBigEndian32(data + kFaceCountOffset);
  const size_t present = (size - kFirstFaceOffset) / 4;
  const size_t count = listed < present ? listed : present;
  for (size_t index = 0; index < count; ++index) {
    if (ReadBigEndian32(data + kFirstFaceOffset + 4 * index) == face_offset) {
      return static_cast<uint32_t>(index);
    }
  }
  return 0;
}
