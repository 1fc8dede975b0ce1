/*
 * Gives a TrueType collection a cheap identity and finds a face inside it: size and checksum form
 * the key of the font manager's cache, and a face's byte offset is turned into the index that
 * FreeType opens it by.
 */
#include "graphics/font_collection.h"

#include <cstring>

#include "platform/core/byte_order.h"

namespace {

constexpr size_t kFaceCountOffset = 8;
constexpr size_t kFirstFaceOffset = 12;

}  // namespace

uint32_t CollectionChecksum(const uint8_t* data, size_t size) {
  uint8_t block[kCollectionChecksumBytes] = {};
  if (size > sizeof(block)) size = sizeof(block);
  if (size) std::memcpy(block, data, size);
  uint32_t sum = 0;
  for (size_t at = 0; at < sizeof(block); at += 4) {
    sum += LoadLittleEndian32(block + at);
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
  const size_t listed = LoadBigEndian32(data + kFaceCountOffset);
  const size_t present = (size - kFirstFaceOffset) / 4;
  // Twenty bytes of data have room for two offsets, so a header claiming five faces has only two
  // compared and nothing past `size` is read.
  const size_t count = listed < present ? listed : present;
  for (size_t index = 0; index < count; ++index) {
    if (LoadBigEndian32(data + kFirstFaceOffset + 4 * index) == face_offset) {
      return static_cast<uint32_t>(index);
    }
  }
  return 0;
}
