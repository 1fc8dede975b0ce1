/*
 * Checks a UTF-16 string class whose copies share one block until one of them changes. Text
 * compares contents, GetCStr pointers show sharing, and an allocation log records block sizes and
 * the blocks still live. A block of n units takes 2n + 14 bytes in these tests, and an empty
 * string takes none.
 */
#include "base/wide_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/base/string_allocation_log.h"

namespace {

std::u16string Text(const WideString& s) { return std::u16string(s.GetCStr(), s.GetLength()); }

TEST(WideString, CopiesShareUntilOneChanges) {
  const WideString original(u"Grüße");
  WideString copy = original;
  EXPECT_EQ(copy.GetCStr(), original.GetCStr());

  copy += u'!';
  EXPECT_EQ(Text(original), u"Grüße");
  EXPECT_EQ(Text(copy), u"Grüße!");
  EXPECT_NE(copy.GetCStr(), original.GetCStr());

  WideString buffered = original;
  // Asking for room for one unit keeps the other four of the shared text, and the write lands in a
  // separate block.
  buffered.GetBuffer(1)[0] = u'g';
  buffered.ReleaseBuffer(-1);
  EXPECT_EQ(Text(original), u"Grüße");
  EXPECT_EQ(Text(buffered), u"grüße");
}

TEST(WideString, BlocksHoldTwoBytesPerUnit) {
  kqtest::StringAllocationLog log;
  WideString s(u"abc");
  s += u"de";
  EXPECT_EQ(log.sizes, (std::vector<size_t>{2 * 3 + 14, 2 * 5 + 14}));

  // Reserved room takes later appends in place.
  s.Reserve(10);
  log.sizes.clear();
  // The 5 + 3 + 2 units fill the reserved 10 exactly.
  s += WideString(u"fgh");
  s += u"ij";
  EXPECT_EQ(log.sizes, (std::vector<size_t>{2 * 3 + 14}));  // only the temporary
  EXPECT_EQ(Text(s), u"abcdefghij");
}

TEST(WideString, EmptyStringsHoldNoBlock) {
  kqtest::StringAllocationLog log;
  std::vector<WideString> empties;
  empties.emplace_back(nullptr);
  empties.emplace_back(u"", -1);
  empties.emplace_back(u"abc", 0);
  {
    WideString s(u"abc");
    s.ReleaseBuffer(0);
    empties.push_back(s);
  }
  {
    WideString s;
    s.Reserve(8);
    s += u"";
    s += static_cast<const char16_t*>(nullptr);
    empties.push_back(s);
  }
  {
    WideString s(u"abc");
    s.Empty();
    empties.push_back(s);
  }
  for (const WideString& s : empties) {
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCStr()[0], u'\0');
  }
  EXPECT_EQ(log.allocator.live_blocks, 0);
}

TEST(WideString, LengthStopsAtTheSixteenBitNul) {
  const char16_t text[] = {u'a', 0xD83D, 0xDE00, 0, u'b', 0};
  // The surrogate pair counts as two units, so the length up to the NUL is 3; an explicit length
  // of 5 keeps the NUL inside.
  EXPECT_EQ(WideStringLength(text), 3);
  EXPECT_EQ(WideString(text).GetLength(), 3);
  EXPECT_EQ(WideString(text, 5).GetLength(), 5);
  EXPECT_EQ(WideStringLength(u""), 0);
}

TEST(WideString, BlockBeyond32BitsEndsTheProcess) {
  // 2 × capacity + 14 bytes no longer fit in 32 bits.
  WideString s(u"x");
  // 2 × 2147483647 + 14 = 4294967308, above the 32-bit maximum of 4294967295.
  EXPECT_DEATH(s.GetBuffer(INT32_MAX), "Out of memory");
}

}  // namespace
