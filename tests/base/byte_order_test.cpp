/*
 * Checks loads and stores in both byte orders, conversion of floating-point values to int32_t with
 * saturation, and bit rotation. Expected values are mostly written out as constants, so that a
 * mistake made alike in a load and its matching store still shows. The three groups share no
 * state.
 */
#include "platform/core/byte_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/saturate.h"

namespace {

const uint8_t kBytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

TEST(ByteOrder, LoadsReadBothOrdersAtAnyAlignment) {
  EXPECT_EQ(LoadBigEndian16(kBytes + 1), 0x2345u);
  EXPECT_EQ(LoadBigEndian32(kBytes + 1), 0x23456789u);
  EXPECT_EQ(LoadBigEndian64(kBytes), 0x0123456789ABCDEFull);
  EXPECT_EQ(LoadLittleEndian16(kBytes + 1), 0x4523u);
  EXPECT_EQ(LoadLittleEndian32(kBytes + 1), 0x89674523u);
  EXPECT_EQ(LoadLittleEndian64(kBytes), 0xEFCDAB8967452301ull);
}

TEST(ByteOrder, StoresWriteWhatTheLoadsRead) {
  uint8_t big[9] = {}, little[9] = {};
  StoreBigEndian64(big + 1, 0x0123456789ABCDEFull);
  // The constant is the byte-reversed form of the one above, so both arrays must end up with the
  // same bytes.
  StoreLittleEndian64(little + 1, 0xEFCDAB8967452301ull);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(big[i + 1], kBytes[i]) << i;
    EXPECT_EQ(little[i + 1], kBytes[i]) << i;
  }
  EXPECT_EQ(LoadBigEndian64(big + 1), 0x0123456789ABCDEFull);
  EXPECT_EQ(LoadLittleEndian64(little + 1), 0xEFCDAB8967452301ull);
  StoreBigEndian32(big, 0xA1B2C3D4u);
  StoreBigEndian16(big + 4, 0xE5F6u);
  EXPECT_EQ(LoadBigEndian32(big), 0xA1B2C3D4u);
  EXPECT_EQ(LoadBigEndian16(big + 4), 0xE5F6u);
  StoreLittleEndian32(little, 0xA1B2C3D4u);
  StoreLittleEndian16(little + 4, 0xE5F6u);
  EXPECT_EQ(LoadLittleEndian32(little), 0xA1B2C3D4u);
  EXPECT_EQ(LoadLittleEndian16(little + 4), 0xE5F6u);
  // Pins the order itself, lowest byte first: a load and a store that were both reversed would
  // still pass the round trip.
  EXPECT_EQ(little[0], 0xD4);
}

TEST(SaturateToInt32, TruncatesSaturatesAndMapsNanToZero) {
  const double infinity = std::numeric_limits<double>::infinity();
  // Converting a double outside the int32_t range is undefined in C++, so limits and NaN have to
  // be sorted out before a cast. -2147483647.9 is inside the range: its fraction is dropped
  // towards zero.
  const struct {
    double value;
    int32_t expected;
  } kCases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {2147483646.5, 2147483646},
      {2147483647.0, INT32_MAX},
      {3e9, INT32_MAX},
      {infinity, INT32_MAX},
      {-2147483647.9, -2147483647},
      {-2147483648.0, INT32_MIN},
      {-3e9, INT32_MIN},
      {-infinity, INT32_MIN},
      {std::nan(""), 0},
      {-std::nan(""), 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(SaturateToInt32(c.value), c.expected) << c.value;
  // The largest float below 2^31; the next one up is 2^31 itself, which no longer fits.
  EXPECT_EQ(SaturateToInt32(2147483520.0f), 2147483520);
  EXPECT_EQ(SaturateToInt32(std::nanf("")), 0);
}

TEST(Rotations, EveryCountFromZeroToTheWidthLessOne) {
  // One bit goes round to each place in turn.
  for (int count = 0; count < 64; ++count) {
    SCOPED_TRACE(count);
    // 1u << 32 is undefined, so the 32-bit checks stop at 31 while the 64-bit one goes on to 63.
    if (count < 32) {
      EXPECT_EQ(RotateLeft32(1u, count), 1u << count);
      EXPECT_EQ(RotateRight32(1u << count, count), 1u);
    }
    EXPECT_EQ(RotateRight64(1ull << count, count), 1ull);
  }

  // The rotated values have both end bits set, so a rotation by 1 has to carry one of them round
  // the edge: left by 1, 0x80000001 becomes 3. In 32 bits, left by 31 equals right by 1.
  const struct {
    int count;
    uint32_t left32, right32;
    uint64_t right64;
  } kCases[] = {
      {0, 0x80000001u, 0x80000001u, 0x8000000000000001ull},
      {1, 0x00000003u, 0xC0000000u, 0xC000000000000000ull},
      {31, 0xC0000000u, 0x00000003u, 0x0000000300000000ull},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RotateLeft32(0x80000001u, c.count), c.left32) << c.count;
    EXPECT_EQ(RotateRight32(0x80000001u, c.count), c.right32) << c.count;
    EXPECT_EQ(RotateRight64(0x8000000000000001ull, c.count), c.right64) << c.count;
  }
  EXPECT_EQ(RotateRight64(0x8000000000000001ull, 63), 0x0000000000000003ull);
}

}  // namespace
