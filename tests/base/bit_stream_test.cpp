/*
 * Checks a reader that takes 1 to 32 bits at a time, the highest bit of each byte first. A slow
 * reference that works bit by bit supplies expected values, and a fixed table covers the edges.
 * The position advances past the end of the data, where bits read as 0, while a refused count
 * leaves it where it was.
 */
#include "base/bit_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// One bit at a time; bits past the end read as 0.
uint32_t ReferenceBits(const std::vector<uint8_t>& data, uint64_t position, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i, ++position) {
    // Position 0 is the top bit of byte 0, hence the shift by 7 - position % 8: position 3 of 0x12
    // gives 1.
    const uint32_t bit =
        position / 8 < data.size() ? (data[position / 8] >> (7 - position % 8)) & 1 : 0;
    value = (value << 1) | bit;
  }
  return value;
}

// Moves a fresh stream to `position` with reads of at most 32 bits.
void SkipTo(BitStream& stream, uint32_t position) {
  while (stream.GetPosition() < position) stream.GetBits(std::min(32u, position - stream.GetPosition()));
}

TEST(BitStream, EveryWidthFromEveryPositionMatchesBitByBitReading) {
  std::mt19937 random(20240611);
  // An exact-size heap block: a read past its end is an overread that the
  // address sanitizer reports.
  std::vector<uint8_t> data(13);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  const uint32_t size_in_bits = static_cast<uint32_t>(data.size() * 8);

  // Starts run to 8 bits past the end, which covers reads inside the data, across its end and
  // wholly outside it.
  for (uint32_t start = 0; start <= size_in_bits + 8; ++start) {
    for (uint32_t count = 1; count <= 32; ++count) {
      BitStream stream;
      stream.Init(data.data(), static_cast<uint32_t>(data.size()));
      SkipTo(stream, start);
      ASSERT_EQ(stream.GetPosition(), start);
      ASSERT_EQ(stream.GetBits(count), ReferenceBits(data, start, count))
          << "start " << start << " count " << count;
      ASSERT_EQ(stream.GetPosition(), start + count);
    }
  }
}

TEST(BitStream, Examples) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  struct Case {
    const char* name;
    uint32_t skip;
    uint32_t count;
    uint32_t expected;
    uint32_t position_after;
  };
  // From bit 4 a 32-bit read touches five bytes. At bit 36 just the nibble 0xA is left, so 8 bits
  // give 0xA0 and the position ends at 44, past the 40 bits of data.
  const Case cases[] = {
      {"32 bits from bit 4", 4, 32, 0x23456789, 36},
      {"one bit", 3, 1, 1, 4},
      {"whole bytes", 8, 16, 0x3456, 24},
      {"ending at the last bit", 36, 4, 0xA, 40},
      {"running past the end", 36, 8, 0xA0, 44},
      {"count 0 reads and moves nothing", 4, 0, 0, 4},
      {"count 33 reads and moves nothing", 4, 33, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitStream stream;
    stream.Init(bytes, sizeof(bytes));
    SkipTo(stream, c.skip);
    EXPECT_EQ(stream.GetBits(c.count), c.expected);
    EXPECT_EQ(stream.GetPosition(), c.position_after);
  }
}

TEST(BitStream, ByteAlign) {
  const uint8_t bytes[] = {0xFF, 0x81};
  BitStream stream;
  stream.Init(bytes, sizeof(bytes));
  // Already on a boundary, so nothing moves; after 3 bits the next call skips 5.
  stream.ByteAlign();
  EXPECT_EQ(stream.GetPosition(), 0u);
  stream.GetBits(3);
  stream.ByteAlign();
  EXPECT_EQ(stream.GetPosition(), 8u);
  EXPECT_EQ(stream.GetBits(8), 0x81u);
}

TEST(BitStream, SizeInBitsDoesNotWrap) {
  // Only the size is computed; nothing is read.
  const uint8_t byte = 0;
  BitStream stream;
  stream.Init(&byte, 0x20000000);  // 2^32 bits would wrap to 0
  // The size is cut to the largest multiple of 8 below 2^32.
  EXPECT_EQ(stream.GetSizeInBits(), 0xFFFFFFF8u);
  stream.Init(&byte, 1);
  EXPECT_EQ(stream.GetSizeInBits(), 8u);
}

}  // namespace
