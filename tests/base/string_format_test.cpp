/*
 * Tests ByteString::Format with everyday formats, with output far longer than its format string,
 * and with arguments that point into the string being written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_string.h"

namespace {

std::string Text(const ByteString& s) { return std::string(s.GetCStr(), s.GetLength()); }

// What the C library prints, through a buffer that is surely large enough.
template <typename... Args>
std::string Printed(const char* format, Args... args) {
  std::vector<char> buffer(4096);
  const int length = std::snprintf(buffer.data(), buffer.size(), format, args...);
  return std::string(buffer.data(), length);
}

TEST(StringFormat, FormatsTheSystemUses) {
  ByteString s;
  s.Format("KV%c%d", 'X', 12);
  EXPECT_EQ(Text(s), "KVX12");
  s.Format("%d:%d", -3, 2147483647);
  EXPECT_EQ(Text(s), "-3:2147483647");
  s.Format("%s%d", "Font", 0);
  EXPECT_EQ(Text(s), "Font0");
  s.Format("/%s %s ", "F1", "12");
  EXPECT_EQ(Text(s), "/F1 12 ");
}

TEST(StringFormat, ReservesEverythingThatIsPrinted) {
  ByteString s;
  // A sign and 40 digits make 41 characters. Below, 1 digit, a point, 200 decimals and "e+00" make
  // 206, and the 301 digits of 1e300 with a point and 101 decimals make 403.
  s.Format("%.40d", -1);
  EXPECT_EQ(Text(s), Printed("%.40d", -1));
  EXPECT_EQ(s.GetLength(), 41);
  s.Format("%.200e", 1.0);
  EXPECT_EQ(Text(s), Printed("%.200e", 1.0));
  EXPECT_EQ(s.GetLength(), 206);
  s.Format("%.101f", 1e300);
  EXPECT_EQ(Text(s), Printed("%.101f", 1e300));
  EXPECT_EQ(s.GetLength(), 403);
}

TEST(StringFormat, ArgumentsMayComeFromTheStringItself) {
  ByteString s("abc");
  // Both arguments point into the buffer of s, so its old text must stay readable until formatting
  // is done.
  s.Format("%s-%s", s.GetCStr(), s.GetCStr());
  EXPECT_EQ(Text(s), "abc-abc");
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
