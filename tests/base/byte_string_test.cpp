/*
 * Checks a string whose copies share one block until one of them is changed, and which holds no
 * block when empty. Contents are read with an explicit length, since a string may contain NUL
 * bytes, and block addresses are compared to tell sharing from copying. Direct writes go through
 * GetBuffer, which gives an unshared block with enough room, and then ReleaseBuffer, which sets
 * the length. The last two tests expect the process to end when a length or an allocation is
 * impossible.
 */
#include "base/byte_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/binary_buf.h"
#include "tests/base/string_allocation_log.h"

namespace {

std::string Text(const ByteString& s) { return std::string(s.GetCStr(), s.GetLength()); }

TEST(ByteString, ChangingACopyLeavesTheOriginal) {
  struct Case {
    const char* name;
    std::function<void(ByteString&)> change;
    const char* changed;
  };
  const Case cases[] = {
      {"append", [](ByteString& s) { s += "!"; }, "Hello!"},
      {"append char", [](ByteString& s) { s += 'x'; }, "Hellox"},
      {"insert", [](ByteString& s) { s.Insert(1, '-'); }, "H-ello"},
      {"remove", [](ByteString& s) { s.Remove('l'); }, "Heo"},
      {"lower", [](ByteString& s) { s.MakeLower(); }, "hello"},
      {"get buffer", [](ByteString& s) { s.GetBuffer(2)[0] = 'J'; }, "Jello"},
      {"release buffer", [](ByteString& s) { s.ReleaseBuffer(2); }, "He"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Spare room in the shared block must not tempt a change in place.
    ByteString original("Hello");
    original.GetBuffer(16);
    original.ReleaseBuffer(5);
    ByteString copy = original;
    // Without sharing at this point the checks below would prove nothing, so a failure stops the
    // test.
    ASSERT_EQ(copy.GetCStr(), original.GetCStr());
    c.change(copy);
    EXPECT_EQ(Text(original), "Hello");
    EXPECT_NE(copy.GetCStr(), original.GetCStr());
    EXPECT_EQ(Text(copy), c.changed);
  }
}

TEST(ByteString, AppendToAFullBlockTakesExactlyTheNewLength) {
  ByteString s("abcd");
  kqtest::StringAllocationLog log;
  s += "xyz";
  // One request, sized from exactly 4 + 3 = 7 characters: appending adds no room for later growth.
  EXPECT_EQ(log.sizes, (std::vector<size_t>{7 + 13}));
  EXPECT_EQ(Text(s), "abcdxyz");

  // Room made by GetBuffer is used in place.
  s.GetBuffer(20);
  log.sizes.clear();
  // The length goes from 7 to 13, within the room for 20, so no request may appear.
  s += "12345";
  s += '6';
  EXPECT_TRUE(log.sizes.empty());
  EXPECT_EQ(Text(s), "abcdxyz123456");
}

TEST(ByteString, EmptyStringsHoldNoBlock) {
  kqtest::StringAllocationLog log;
  const char bytes[] = "abc";
  // The entries reach emptiness in different ways: null, zero or negative lengths, ranges outside
  // the text, or a change that removes the last character. They stay alive in the vector while the
  // blocks are counted at the end.
  std::vector<ByteString> empties;
  empties.emplace_back(static_cast<const char*>(nullptr));
  empties.emplace_back("", -1);
  empties.emplace_back("abc", 0);
  empties.emplace_back(reinterpret_cast<const uint8_t*>(bytes), -3);
  empties.emplace_back(ByteStringView());
  empties.emplace_back(ByteStringView(), ByteStringView(""));
  empties.push_back(ByteString("abc").Mid(1, 0));
  empties.push_back(ByteString("abc").Right(-1));
  empties.push_back(ByteString("abc").Mid(7));
  empties.push_back(ByteString("") + "");
  {
    ByteString s("aaa");
    EXPECT_EQ(s.Remove('a'), 3);
    empties.push_back(s);
  }
  {
    ByteString s("abc");
    s.ReleaseBuffer(0);
    empties.push_back(s);
  }
  {
    ByteString s("abc");
    s.GetBuffer(8)[0] = '\0';
    // -1 asks for the length to be found by looking for a NUL, here at index 0.
    s.ReleaseBuffer(-1);
    empties.push_back(s);
  }
  {
    ByteString s("abc");
    s.Load(reinterpret_cast<const uint8_t*>(bytes), 0);
    empties.push_back(s);
  }
  {
    ByteString s("abc");
    s = "";
    empties.push_back(s);
  }
  {
    ByteString s;
    EXPECT_EQ(s.GetBuffer(0), nullptr);
    s += "";
    s += static_cast<const char*>(nullptr);
    s += ByteString();
    empties.push_back(s);
  }
  for (size_t i = 0; i < empties.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(empties[i].IsEmpty());
    EXPECT_STREQ(empties[i].GetCStr(), "");
    // An empty string still gives a usable C string, while its view has a null pointer, so users
    // of the view must go by the length.
    EXPECT_EQ(empties[i].AsView().GetPtr(), nullptr);
    EXPECT_EQ(empties[i], ByteStringView());
  }
  EXPECT_EQ(log.allocator.live_blocks, 0);
}

TEST(ByteString, AccessAndDigitsTable) {
  const ByteString abcdef("abcdef");
  const ByteString abc("abc");
  const ByteString with_nul("ab\0cd", 5);
  auto id = [](uint32_t value) { return std::to_string(value); };
  // The result is built from the returned count, so no terminating NUL is needed in the buffer.
  // The cases show the flag bits: 1 signed, 2 hexadecimal, 4 upper case.
  auto digits = [](int32_t value, uint32_t flags) {
    char buffer[kIntegerDigitsBufferSize];
    return std::string(buffer, IntegerToDigits(buffer, value, flags));
  };
  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
  };
  // A negative start moves to 0 and a long count is cut, without the overflow that 2 + INT32_MAX
  // would cause. Searching for a character stops at a NUL, whereas searching for a string goes on
  // past it, so 'c' is not found although "cd" is found at 3. GetID packs up to four bytes, the
  // first one highest, and fills up with zeros: "ab" gives 0x61620000.
  const Case cases[] = {
      {"Mid(2, 100)", Text(abcdef.Mid(2, 100)), "cdef"},
      {"Mid(2, INT32_MAX)", Text(abcdef.Mid(2, INT32_MAX)), "cdef"},
      {"Mid(-3, 2)", Text(abcdef.Mid(-3, 2)), "ab"},
      {"Mid(2, -1)", Text(abcdef.Mid(2, -1)), ""},
      {"Mid(6, 1)", Text(abcdef.Mid(6, 1)), ""},
      {"Mid(4)", Text(abcdef.Mid(4)), "ef"},
      {"Left(2)", Text(abcdef.Left(2)), "ab"},
      {"Left(99)", Text(abcdef.Left(99)), "abcdef"},
      {"Right(2)", Text(abcdef.Right(2)), "ef"},
      {"Right(-1)", Text(abcdef.Right(-1)), ""},
      {"Find('c', 10)", std::to_string(abc.Find('c', 10)), "-1"},
      {"Find('c', 2)", std::to_string(abc.Find('c', 2)), "2"},
      {"Find('a', 1)", std::to_string(abc.Find('a', 1)), "-1"},
      {"Find('c') past NUL", std::to_string(with_nul.Find('c')), "-1"},
      {"Find(\"cd\") past NUL", std::to_string(with_nul.Find("cd")), "3"},
      {"Find(\"\")", std::to_string(abc.Find("")), "-1"},
      {"Find(\"cde\")", std::to_string(abcdef.Find("cde", 1)), "2"},
      {"Find(\"cde\", 3)", std::to_string(abcdef.Find("cde", 3)), "-1"},
      {"Find(\"efg\")", std::to_string(abcdef.Find("efg")), "-1"},
      {"GetID ab", id(ByteString("ab").GetID(0)), id(0x61620000)},
      {"GetID abcd", id(ByteString("abcd").GetID(0)), id(0x61626364)},
      {"GetID abcdef from 1", id(abcdef.GetID(1)), id(0x62636465)},
      {"GetID of empty", id(ByteString().GetID(0)), "0"},
      {"GetID at length", id(abc.GetID(3)), "0"},
      {"GetID LW", id(ByteStringView("LW").GetID()), id(0x4C570000)},
      {"digits -255 signed hex", digits(-255, 3), "-ff"},
      {"digits -1 hex", digits(-1, 2), "ffffffff"},
      {"digits 255 upper hex", digits(255, 6), "FF"},
      {"digits -1 unsigned", digits(-1, 0), "4294967295"},
      {"digits 0", digits(0, 7), "0"},
      {"digits INT32_MIN signed", digits(INT32_MIN, 1), "-2147483648"},
      {"digits INT32_MIN signed hex", digits(INT32_MIN, 3), "-80000000"},
      {"digits INT32_MAX", digits(INT32_MAX, 1), "2147483647"},
      {"FromInteger", Text(ByteString::FromInteger(-42, kIntegerSigned)), "-42"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

  // A range that covers the whole string shares its block instead of copying.
  EXPECT_EQ(abcdef.Mid(0, 6).GetCStr(), abcdef.GetCStr());
  EXPECT_EQ(abcdef.Right(6).GetCStr(), abcdef.GetCStr());
}

TEST(ByteString, LoadAndAssign) {
  ByteString s("abcdefgh");
  // The source lies inside the string's own block, so that block must not be freed before the
  // copy, and the two ranges may overlap.
  s.Load(s.GetPtr() + 2, 4);
  EXPECT_EQ(Text(s), "cdef");

  ByteString t("abcdefgh");
  t = ByteStringView(t.GetPtr() + 1, 6);
  EXPECT_EQ(Text(t), "bcdefg");
  t = ByteStringView(t.GetPtr(), 3);
  EXPECT_EQ(Text(t), "bcd");

  BinaryBuf buffer;
  buffer.AppendBlock("a\0c", 3);
  t = buffer;
  EXPECT_EQ(Text(t), std::string("a\0c", 3));
  t = BinaryBuf();
  EXPECT_TRUE(t.IsEmpty());

  ByteString u("xyz");
  // Appending a string to itself: the source would dangle if growth freed the old block before
  // copying from it. The length goes from 3 to 6 to 12.
  u += u;
  u += u.GetCStr();
  EXPECT_EQ(Text(u), "xyzxyzxyzxyz");
}

TEST(ByteString, InsertRemoveAndCompare) {
  ByteString s("ace");
  EXPECT_EQ(s.Insert(1, 'b'), 4);
  // Indexes are clamped, so -5 inserts at the front and 99 at the end; the return value is the new
  // length.
  EXPECT_EQ(s.Insert(-5, '<'), 5);
  EXPECT_EQ(s.Insert(99, '>'), 6);
  EXPECT_EQ(Text(s), "<abce>");
  EXPECT_EQ(ByteString().Insert(0, 'x'), 1);

  ByteString bytes("a\0b\0c", 5);
  EXPECT_EQ(bytes.Remove('\0'), 2);
  EXPECT_EQ(Text(bytes), "abc");
  EXPECT_EQ(bytes.Remove('z'), 0);

  EXPECT_TRUE(ByteString("Length").EqualNoCase("LENGTH"));
  EXPECT_FALSE(ByteString("Length").EqualNoCase("Lengt"));
  EXPECT_FALSE(ByteString("[").EqualNoCase("{"));  // only letters fold
  // These bytes differ by 0x20 just as ASCII upper and lower case do, but they are not ASCII
  // letters, so they stay different.
  EXPECT_FALSE(ByteString("\xC4").EqualNoCase("\xE4"));

  ByteString upper("MiXeD 1\xC4");
  upper.MakeLower();
  EXPECT_EQ(Text(upper), "mixed 1\xC4");

  EXPECT_EQ(ByteString("a\0b", 3), ByteStringView("a\0b", 3));
  EXPECT_NE(ByteString("a\0b", 3), ByteString("a\0c", 3));
  EXPECT_NE(ByteString("ab"), "abc");
  EXPECT_EQ(Text(ByteString("ab") + "cd"), "abcd");
  EXPECT_EQ(Text("ab" + ByteString("cd")), "abcd");
  EXPECT_EQ(Text(ByteStringView("abcd", 2) + "x"), "abx");
  EXPECT_EQ(Text(ByteString('q')), "q");
}

TEST(ByteString, ReleaseBufferStaysWithinTheCapacity) {
  ByteString s;
  char* buffer = s.GetBuffer(4);
  std::memcpy(buffer, "wxyz", 4);  // no NUL written
  // With no NUL written, the search for one has to stop at the capacity of 4.
  s.ReleaseBuffer(-1);
  EXPECT_EQ(Text(s), "wxyz");

  s.GetBuffer(6);
  s.ReleaseBuffer(1000);
  EXPECT_EQ(s.GetLength(), 6);
}

TEST(ByteString, LengthBeyond32BitsEndsTheProcess) {
  // The view's bytes are never read: the length check comes first.
  static const char one_byte = 'x';
  // It is the sum of the two lengths, INT32_MAX + 1, that does not fit.
  const ByteStringView huge(&one_byte, INT32_MAX);
  EXPECT_DEATH(ByteString(huge, ByteStringView("y")), "Out of memory");
}

TEST(ByteString, ABlockThatCannotBeAllocatedEndsTheProcess) {
  // EXPECT_DEATH runs the statement in a child process, so the failing allocator set up inside it
  // does not reach later tests.
  EXPECT_DEATH(
      {
        kqtest::FailingAllocator failing;
        failing.fail_from = 0;
        kqtest::MemoryManagerGuard guard(failing.table());
        ByteString s("abc");
      },
      "Out of memory");
}

}  // namespace
