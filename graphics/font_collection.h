// What the face cache reads of a TrueType collection's header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_string.h"

// The collection checksum covers this many leading bytes.
constexpr size_t kCollectionChecksumBytes = 1024;

// The wrapping sum of the first 1024 bytes read as 256 little-endian 32-bit
// words; a shorter collection sums its bytes followed by zeros.
uint32_t CollectionChecksum(const uint8_t* data, size_t size);

// The cache key of a collection: "size:checksum".
ByteString CollectionCacheKey(uint32_t size, uint32_t checksum);

// The first index in the header whose face offset equals `face_offset`;
// 0 when none does, the header is too short or claims more faces than its
// offsets hold (only offsets inside the data are compared).
uint32_t CollectionFaceIndex(const uint8_t* data, size_t size, uint32_t face_offset);
