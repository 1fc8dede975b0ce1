/*
 * Checks how a byte buffer grows, reserves, hands over and gives back its block, and how the text
 * buffers format values into one. When the buffer has to grow, the new capacity is the needed size
 * plus a step, either the one given to EstimateSize or an automatic one, so the expected
 * capacities are exact sums. DetachBuffer passes the block to the caller, and ShrinkToSize drops
 * the spare room.
 */
#include "base/binary_buf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/byte_string.h"
#include "base/text_buf.h"
#include "base/wide_string.h"
#include "tests/base/container_allocation_log.h"

namespace {

std::string Contents(const BinaryBuf& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

TEST(BinaryBuf, GrowthAddsAQuarterOrAtLeast128Bytes) {
  struct Case {
    const char* name;
    int32_t estimate;  // EstimateSize first (0: none)
    int32_t grow_step;
    int32_t filled;
    int32_t appended;
    int32_t expected_capacity;
  };
  // The automatic step is a quarter of what the buffer already holds, at least 128: 10 + 128 =
  // 138, and 1001 + 250 = 1251. Estimating 872 on an empty buffer gives 872 + 128 = 1000, the
  // capacity behind the two larger rows. With step 7, 50 + 7 = 57 and then 58 + 7 = 65.
  const Case cases[] = {
      {"empty buffer", 0, 0, 0, 10, 138},
      {"full buffer of 1000", 872, 0, 1000, 1, 1251},
      {"explicit step", 50, 7, 57, 1, 65},
      {"append that fits", 872, 0, 999, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryBuf buffer;
    if (c.estimate) buffer.EstimateSize(c.estimate, c.grow_step);
    // For the first row this appends 0 bytes and must allocate nothing: a block of 128 would
    // already fit the next 10 bytes, and the capacity would not be 138.
    buffer.AppendBlock(std::string(c.filled, 'x').data(), c.filled);
    buffer.AppendBlock(std::string(c.appended, 'y').data(), c.appended);
    EXPECT_EQ(buffer.GetSize(), c.filled + c.appended);
    EXPECT_EQ(buffer.GetCapacity(), c.expected_capacity);
    EXPECT_EQ(Contents(buffer), std::string(c.filled, 'x') + std::string(c.appended, 'y'));
  }
}

TEST(BinaryBuf, EstimateSizeReservesTheSizePlusOneStep) {
  kqtest::ContainerAllocationLog log;
  BinaryBuf buffer;
  buffer.AppendBlock("abc", 3);
  buffer.EstimateSize(1000, 24);
  EXPECT_EQ(buffer.GetCapacity(), 1024);
  log.sizes.clear();
  buffer.AppendBlock(std::string(1021, 'z').data(), 1021);  // fits: no allocation
  EXPECT_TRUE(log.sizes.empty());
  buffer.EstimateSize(10, 0);  // already room: nothing changes
  EXPECT_EQ(buffer.GetCapacity(), 1024);
}

TEST(BinaryBuf, InsertAndReserve) {
  BinaryBuf buffer;
  buffer.AppendBlock("held", 4);
  buffer.InsertBlock(0, "up", 2);
  buffer.InsertBlock(2, "-", 1);
  buffer.InsertBlock(99, "!", 1);  // past the end: appended
  EXPECT_EQ(Contents(buffer), "up-held!");

  buffer.AppendBlock(nullptr, 3);  // reserves: the size grows
  EXPECT_EQ(buffer.GetSize(), 11);
  buffer.InsertBlock(0, nullptr, 2);
  EXPECT_EQ(buffer.GetSize(), 13);
  // The reserved bytes have no value to rely on, so the comparison skips the two in front and
  // stops before the three at the end.
  EXPECT_EQ(Contents(buffer).substr(2, 8), "up-held!");
}

TEST(BinaryBuf, DetachBufferHandsOverTheBytes) {
  kqtest::ContainerAllocationLog log;
  BinaryBuf buffer;
  buffer.EstimateSize(0, 16);
  buffer.AppendBlock("payload", 7);
  uint8_t* data = buffer.DetachBuffer();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 7), "payload");
  EXPECT_EQ(buffer.GetBuffer(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);
  EXPECT_EQ(buffer.GetCapacity(), 0);
  EXPECT_EQ(log.live.count(data), 1u);  // still allocated, now the caller's

  buffer.AppendBlock("x", 1);  // the grow step stayed
  EXPECT_EQ(buffer.GetCapacity(), 17);
  // After DetachBuffer the buffer no longer frees this block, so the caller has to.
  MemFree(data);
}

TEST(BinaryBuf, ShrinkToSizeGivesBackTheRoomPastTheBytes) {
  kqtest::ContainerAllocationLog log;
  BinaryBuf buffer;
  buffer.EstimateSize(0, 10240);
  buffer.AppendBlock("content", 7);
  buffer.ShrinkToSize();
  EXPECT_EQ(buffer.GetCapacity(), 7);
  EXPECT_EQ(log.sizes.back(), 7u);
  EXPECT_EQ(Contents(buffer), "content");
  buffer.AppendBlock("!", 1);  // grows by its step again
  EXPECT_EQ(buffer.GetCapacity(), 8 + 10240);

  BinaryBuf empty;
  empty.EstimateSize(0, 64);
  // With no bytes to keep, the block is freed altogether.
  empty.ShrinkToSize();
  EXPECT_EQ(empty.GetBuffer(), nullptr);
  EXPECT_EQ(empty.GetCapacity(), 0);
  EXPECT_TRUE(log.live.size() == 1 && log.live.count(buffer.GetBuffer()) == 1);
}

TEST(BinaryBuf, GetByteStringCopiesTheBytes) {
  BinaryBuf buffer;
  EXPECT_TRUE(buffer.GetByteString().IsEmpty());
  buffer.AppendBlock("a\0b", 3);
  const ByteString text = buffer.GetByteString();
  EXPECT_EQ(text.AsView(), ByteStringView("a\0b", 3));
  EXPECT_NE(text.GetPtr(), buffer.GetBuffer());
}

TEST(BinaryBuf, HostileSizesEndTheProgram) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"ExpandBuf past INT32_MAX",
       [] {
         BinaryBuf buffer;
         buffer.AppendBlock("0123456789", 10);
         // 10 + INT32_MAX - 5 is 5 past INT32_MAX, more than a signed 32-bit size can hold.
         buffer.ExpandBuf(INT32_MAX - 5);
       }},
      {"the automatic step past INT32_MAX",
       [] {
         BinaryBuf buffer;
         // This size fits by itself; the automatic step of 128 takes it 28 past INT32_MAX.
         buffer.ExpandBuf(INT32_MAX - 100);
       }},
      {"EstimateSize with a step past INT32_MAX",
       [] {
         BinaryBuf buffer;
         buffer.EstimateSize(100, INT32_MAX);
       }},
      {"negative count", [] { BinaryBuf().AppendBlock("x", -1); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(run(), "Out of memory: (container size outside 32 bits|negative byte count)");
  }
}

TEST(TextBuf, Appenders) {
  struct Case {
    const char* name;
    std::function<void(TextBuf&)> append;
    std::string expected;
  };
  // Doubles are written as single precision, so 0.1 has no long tail of digits, and 1e300, which a
  // float cannot hold, comes out as 0. INT32_MIN is the edge for integers because its magnitude
  // does not fit in int32_t.
  const Case cases[] = {
      {"negative integer", [](TextBuf& b) { b << -5; }, "-5"},
      {"INT32_MIN", [](TextBuf& b) { b << INT32_MIN; }, "-2147483648"},
      {"INT32_MAX and zero", [](TextBuf& b) { b << INT32_MAX << " " << 0; }, "2147483647 0"},
      {"0.1 as single precision", [](TextBuf& b) { b << 0.1; }, "0.1"},
      {"below the sixth decimal", [](TextBuf& b) { b << 1e-7; }, "0"},
      {"negative fraction", [](TextBuf& b) { b << -0.25; }, "-0.25"},
      {"beyond float's range", [](TextBuf& b) { b << 1e300; }, "0"},
      {"text and numbers", [](TextBuf& b) { b << "/Length " << 42 << " 0 R"; }, "/Length 42 0 R"},
      {"embedded NUL in a view", [](TextBuf& b) { b << ByteStringView("a\0b", 3); },
       std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuf buffer;
    c.append(buffer);
    EXPECT_EQ(Contents(buffer), c.expected);
  }
}

TEST(TextBuf, AppendsAnotherBuffer) {
  TextBuf first;
  first << "head ";
  TextBuf second;
  second << "tail";
  first << second << static_cast<const BinaryBuf&>(TextBuf());
  EXPECT_EQ(Contents(first), "head tail");
}

TEST(TextBuf, WideTextBufAppendsCodeUnits) {
  WideTextBuf buffer;
  EXPECT_EQ(buffer.AppendChar(u'A'), 2);
  buffer << WideString(u"\u00e9\U0001F600") << WideString();
  // AppendChar returns the size in bytes: the letter A takes 2, the accented letter 2, the emoji 4
  // as a surrogate pair, and the exclamation mark 2, together 10.
  EXPECT_EQ(buffer.AppendChar(u'!'), 10);
  const auto* units = reinterpret_cast<const char16_t*>(buffer.GetBuffer());
  EXPECT_EQ(std::u16string(units, buffer.GetSize() / 2), u"A\u00e9\U0001F600!");
}

}  // namespace
