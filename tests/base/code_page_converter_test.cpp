/*
 * Checks conversion between UTF-16 text and bytes through the default code page converter, called
 * directly and through ByteString. The first test expects UTF-8 without using a guard, so it
 * depends on the machine settings the process already has. The last test runs under code page 1252
 * and puts the earlier root back when its guard goes out of scope.
 */
#include "base/code_page_converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/machine/machine_settings.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Text(const ByteString& s) { return std::string(s.GetCStr(), s.GetLength()); }
std::u16string Text(const WideString& s) { return std::u16string(s.GetCStr(), s.GetLength()); }

// Points the process at a machine root of its own whose ANSI code page is
// `code_page`, for the guard's lifetime.
class AnsiCodePageGuard {
 public:
  explicit AnsiCodePageGuard(const char* code_page) : saved_root_(std::getenv("KQ_MACHINE_ROOT")) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the reload below.
    std::ofstream(root_.Join("settings")) << "ansi-code-page = " << code_page << "\n";
    setenv("KQ_MACHINE_ROOT", root_.path().c_str(), 1);
    kq::ReloadMachineSettings();
  }
  ~AnsiCodePageGuard() {
    // The destructor body runs before root_ is destroyed, so the process has left the temporary
    // root by the time that goes.
    setenv("KQ_MACHINE_ROOT", saved_root_.c_str(), 1);
    kq::ReloadMachineSettings();
  }

 private:
  std::string saved_root_;
  kqtest::TempDir root_;
};

TEST(CodePageConverter, Utf8RoundTripOutsideTheBasicPlane) {
  const CodePageConverter* converter = GetDefaultCodePageConverter();
  const std::u16string text = u"Kovra \u00E9\u4E2D \U0001F600.";
  const ByteString bytes = ByteString::FromUnicode(text.c_str());
  EXPECT_EQ(Text(bytes), "Kovra \xC3\xA9\xE4\xB8\xAD \xF0\x9F\x98\x80.");
  EXPECT_EQ(Text(converter->ToWideString(bytes)), text);

  ByteString converted("old");
  // Seven UTF-16 units are the six of "Kovra " and the accented letter, which becomes two bytes.
  // The old content must be replaced, not appended to.
  converted.ConvertFrom(WideString(text.c_str(), 7));
  EXPECT_EQ(Text(converted), "Kovra \xC3\xA9");
  converted.ConvertFrom(WideString(u"x"), converter);
  EXPECT_EQ(Text(converted), "x");
}

TEST(CodePageConverter, EmptyInEmptyOut) {
  const CodePageConverter* converter = GetDefaultCodePageConverter();
  EXPECT_TRUE(converter->ToWideString(ByteString()).IsEmpty());
  EXPECT_TRUE(converter->ToByteString(WideString()).IsEmpty());
  EXPECT_TRUE(ByteString::FromUnicode(u"").IsEmpty());
  EXPECT_TRUE(ByteString::FromUnicode(nullptr).IsEmpty());
  ByteString converted("old");
  converted.ConvertFrom(WideString());
  EXPECT_TRUE(converted.IsEmpty());
}

TEST(CodePageConverter, UnmappableCharacterBecomesAQuestionMark) {
  AnsiCodePageGuard western("1252");
  const ByteString bytes = ByteString::FromUnicode(u"a\u00E9\u4E2Db");
  EXPECT_EQ(Text(bytes), "a\xE9?b");
  // In 1252 the byte 0x80 is the euro sign, so widening each byte to the same number would fail
  // here.
  EXPECT_EQ(Text(GetDefaultCodePageConverter()->ToWideString(ByteString("\xE9\x80"))),
            u"\u00E9\u20AC");
}

}  // namespace
