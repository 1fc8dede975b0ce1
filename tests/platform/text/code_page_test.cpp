// The expected bytes of the 1252, 932, 936, 949 and 950 rows were checked
// with python3's codecs, which are independent of glibc's iconv.
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "tests/support/own_machine_root.h"

namespace {

// Every test has a root of its own: some change the ANSI code page.
using CodePage = OwnMachineRootTest;

// The length argument: the input's size, or -1 for the whole C string, whose
// converted text then ends with the terminator.
enum Length { kInputSize, kWholeString };

// Works for byte and UTF-16 strings alike; the size is in the string's own units, bytes or WCHARs.
template <typename Text>
int LengthArgument(Length length, const Text& input) {
  // With -1 the function finds the end by itself, so callers pass c_str(), which is terminated. An
  // explicit size makes an embedded zero ordinary text: "a\0b" with size 3 converts to three
  // characters.
  return length == kWholeString ? -1 : static_cast<int>(input.size());
}

// Bytes to UTF-16.
struct ToWideCase {
  const char* name;
  UINT code_page;
  // A std::string rather than a pointer, so that a zero byte inside the input keeps its place and
  // the size stays known.
  std::string input;
  Length length;
  // For whole-string rows this includes the terminator, since the returned length counts it: "abc"
  // gives 4.
  std::u16string expected;
};

// The malformed UTF-8 rows fix how many U+FFFD each input gives. E2 82 is a valid start cut short
// and becomes one. ED may not be followed by A0, so ED A0 80 falls apart into three single bytes
// and three replacements; F4 90 80 80 gives four likewise. In 932 a bad trail byte isn't
// swallowed: 82 20 gives U+FFFD and then the space. Literals are split after an escape where the
// next letter would be read as another hex digit.
const ToWideCase kToWideCases[] = {
    {"ascii", CP_UTF8, "Hello", kInputSize, u"Hello"},
    {"accented Latin", CP_UTF8, "Caf\xC3\xA9 na\xC3\xAFve", kInputSize, u"Caf\u00E9 na\u00EFve"},
    {"CJK", CP_UTF8, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", kInputSize, u"\u65E5\u672C\u8A9E"},
    {"surrogate pair", CP_UTF8, "a\xF0\x9F\x98\x80", kInputSize, u"a\xD83D\xDE00"},
    {"embedded terminator", CP_UTF8, std::string("a\0b", 3), kInputSize,
     std::u16string(u"a\0b", 3)},
    {"whole string", CP_UTF8, "abc", kWholeString, std::u16string(u"abc\0", 4)},
    {"invalid byte", CP_UTF8, "a\xFF" "b", kInputSize, u"a\uFFFDb"},
    {"truncated sequence", CP_UTF8, "\xE2\x82", kInputSize, u"\uFFFD"},
    {"truncated before ascii", CP_UTF8, "\xE2\x82x", kInputSize, u"\uFFFDx"},
    {"overlong slash", CP_UTF8, "\xC0\xAF", kInputSize, u"\uFFFD\uFFFD"},
    {"stray continuations", CP_UTF8, "\x80\x80", kInputSize, u"\uFFFD\uFFFD"},
    {"encoded lone surrogate", CP_UTF8, "\xED\xA0\x80", kInputSize, u"\uFFFD\uFFFD\uFFFD"},
    {"beyond U+10FFFF", CP_UTF8, "\xF4\x90\x80\x80", kInputSize, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"1252", 1252, "Caf\xE9 \x80\xF1", kInputSize, u"Caf\u00E9 \u20AC\u00F1"},
    {"1252 unassigned byte", 1252, "\x81", kInputSize, u"\uFFFD"},
    {"932", 932, "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC5", kInputSize, u"\u65E5\u672C\u8A9E\uFF76\uFF85"},
    {"932 lead byte at the end", 932, "a\x82", kInputSize, u"a\uFFFD"},
    {"932 bad trail byte", 932, "\x82\x20", kInputSize, u"\uFFFD "},
    {"936", 936, "\xD6\xD0\xCE\xC4\xBC\xF2\xCC\xE5", kInputSize, u"\u4E2D\u6587\u7B80\u4F53"},
    {"936 whole string", 936, "\xD6\xD0", kWholeString, std::u16string(u"\u4E2D\0", 2)},
    {"949", 949, "\xC7\xD1\xB1\xB9\xBE\xEE", kInputSize, u"\uD55C\uAD6D\uC5B4"},
    {"950", 950, "\xA4\xA4\xA4\xE5\xC1\x63\xC5\xE9", kInputSize, u"\u4E2D\u6587\u7E41\u9AD4"},
};

// UTF-16 to bytes; `uses_default` only for code pages other than UTF-8.
struct ToBytesCase {
  const char* name;
  UINT code_page;
  std::u16string input;
  Length length;
  std::string expected;
  bool uses_default;
};

// A surrogate pair counts as one character: where the code page can't hold it, the two units give
// a single "?". Unpaired surrogates are replaced one by one, so a pair in reverse order gives two
// replacements, each EF BF BD in UTF-8. The UTF-8 rows say false because their calls pass no flag
// to check.
const ToBytesCase kToBytesCases[] = {
    {"ascii", CP_UTF8, u"Hello", kInputSize, "Hello", false},
    {"accented Latin", CP_UTF8, u"Caf\u00E9", kInputSize, "Caf\xC3\xA9", false},
    {"CJK", CP_UTF8, u"\u65E5\u672C", kInputSize, "\xE6\x97\xA5\xE6\x9C\xAC", false},
    {"surrogate pair", CP_UTF8, u"\xD83D\xDE00", kInputSize, "\xF0\x9F\x98\x80", false},
    {"whole string", CP_UTF8, u"ab", kWholeString, std::string("ab\0", 3), false},
    {"lone high surrogate", CP_UTF8, u"a\xD800" u"b", kInputSize, "a\xEF\xBF\xBD" "b", false},
    {"lone low surrogate", CP_UTF8, u"\xDC00", kInputSize, "\xEF\xBF\xBD", false},
    {"high surrogate at the end", CP_UTF8, u"a\xD83D", kInputSize, "a\xEF\xBF\xBD", false},
    {"pair in reverse order", CP_UTF8, u"\xDE00\xD83D", kInputSize,
     "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    {"1252", 1252, u"Caf\u00E9 \u20AC\u00F1", kInputSize, "Caf\xE9 \x80\xF1", false},
    {"1252 cannot hold CJK", 1252, u"a\u65E5" u"b", kInputSize, "a?b", true},
    {"1252 pair is one character", 1252, u"\xD83D\xDE00", kInputSize, "?", true},
    {"1252 lone surrogate", 1252, u"x\xD800", kInputSize, "x?", true},
    {"932", 932, u"\u65E5\u672C\u8A9E\uFF76\uFF85", kInputSize,
     "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC5", false},
    {"932 cannot hold the euro", 932, u"x\u20ACy", kInputSize, "x?y", true},
    {"936", 936, u"\u4E2D\u6587\u7B80\u4F53", kInputSize,
     "\xD6\xD0\xCE\xC4\xBC\xF2\xCC\xE5", false},
    {"936 whole string", 936, u"\u4E2D", kWholeString, std::string("\xD6\xD0\0", 3), false},
    {"936 cannot hold an emoji", 936, u"\u6C49\xD83D\xDE00\u5B57", kInputSize,
     "\xBA\xBA?\xD7\xD6", true},
    {"949", 949, u"\uD55C\uAD6D\uC5B4", kInputSize, "\xC7\xD1\xB1\xB9\xBE\xEE", false},
    {"950", 950, u"\u4E2D\u6587\u7E41\u9AD4", kInputSize,
     "\xA4\xA4\xA4\xE5\xC1\x63\xC5\xE9", false},
};

// Converts each row up to three times: to count, into a buffer of exactly the right size, and into
// one that is a unit too short. The count and the filled length must agree, since callers allocate
// by the first and convert by the second.
TEST_F(CodePage, MultiByteToWideCharCountsFillsExactBufferAndRefusesShortOne) {
  for (const ToWideCase& row : kToWideCases) {
    SCOPED_TRACE(row.name);
    const int expected_length = static_cast<int>(row.expected.size());
    const char* input = row.input.c_str();
    const int length = LengthArgument(row.length, row.input);

    // An output size of 0 asks for the needed length and writes nothing, which is why the buffer
    // may be null.
    EXPECT_EQ(MultiByteToWideChar(row.code_page, 0, input, length, nullptr, 0),
              expected_length);

    // Exact-size heap buffers, so that AddressSanitizer sees any write past them.
    std::vector<WCHAR> exact(row.expected.size());
    ASSERT_EQ(MultiByteToWideChar(row.code_page, 0, input, length, exact.data(),
                                  expected_length),
              expected_length);
    EXPECT_EQ(std::u16string(exact.begin(), exact.end()), row.expected);

    // A row of length 1 is left out, because one less would be 0, and a size of 0 asks for the
    // count instead of being refused.
    if (expected_length > 1) {
      std::vector<WCHAR> short_by_one(row.expected.size() - 1);
      // Clears the error so that the check below sees the one set by this call.
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(MultiByteToWideChar(row.code_page, 0, input, length, short_by_one.data(),
                                    expected_length - 1),
                0);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
  }
}

// Makes the same three calls as the test for the other direction, and also follows the flag that
// reports whether a default character was used.
TEST_F(CodePage, WideCharToMultiByteCountsFillsExactBufferAndRefusesShortOne) {
  for (const ToBytesCase& row : kToBytesCases) {
    SCOPED_TRACE(row.name);
    const int expected_length = static_cast<int>(row.expected.size());
    const WCHAR* input = row.input.c_str();
    const int length = LengthArgument(row.length, row.input);
    // UTF-8 takes no default-character arguments at all.
    BOOL used_default = -1;
    // The flag starts at -1, neither TRUE nor FALSE, so the comparison below fails if no call
    // wrote it. For UTF-8 even asking for the flag is an error, hence the null.
    BOOL* used_default_argument = row.code_page == CP_UTF8 ? nullptr : &used_default;

    EXPECT_EQ(WideCharToMultiByte(row.code_page, 0, input, length, nullptr, 0, nullptr,
                                  used_default_argument),
              expected_length);

    std::vector<char> exact(row.expected.size());
    ASSERT_EQ(WideCharToMultiByte(row.code_page, 0, input, length, exact.data(),
                                  expected_length, nullptr, used_default_argument),
              expected_length);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), row.expected);
    if (used_default_argument) {
      // The counting call was given the flag too, so this shows its value after both calls, not
      // which of them set it.
      EXPECT_EQ(used_default, row.uses_default ? TRUE : FALSE);
    }

    // As above, a size of 0 would count rather than fail.
    if (expected_length > 1) {
      std::vector<char> short_by_one(row.expected.size() - 1);
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(WideCharToMultiByte(row.code_page, 0, input, length, short_by_one.data(),
                                    expected_length - 1, nullptr, used_default_argument),
                0);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
  }
}

TEST_F(CodePage, InvalidCharactersFailWhenTheFlagAsks) {
  struct Case {
    const char* name;
    // Takes the mode as a parameter, so every conversion runs both with output size 0 and with a
    // real buffer.
    std::function<int(bool count_only)> convert;
  };
  // Both buffers are captured by reference and have to outlive the table. Their 16 units are ample
  // for these short inputs, so a failure can't come from lack of room.
  WCHAR wide[16];
  char bytes[16];
  const Case cases[] = {
      {"invalid UTF-8",
       [&](bool count_only) {
         return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide,
                                    count_only ? 0 : 16);
       }},
      {"truncated UTF-8",
       [&](bool count_only) {
         return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xE2\x82", 2, wide,
                                    count_only ? 0 : 16);
       }},
      {"932 lead byte at the end",
       [&](bool count_only) {
         return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", 2, wide,
                                    count_only ? 0 : 16);
       }},
      {"lone surrogate to UTF-8",
       [&](bool count_only) {
         return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xDC00", 2, bytes,
                                    count_only ? 0 : 16, nullptr, nullptr);
       }},
  };
  for (const Case& row : cases) {
    // Counting must find the invalid text as well; otherwise a caller would get a length for a
    // conversion that then fails.
    for (bool count_only : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (count_only ? ", count mode" : ", into a buffer"));
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(row.convert(count_only), 0);
      EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  // The same flag passes valid text.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9", 2, wide, 16), 1);
  // The surrogate pair is valid UTF-16 and takes four bytes in UTF-8.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD83D\xDE00", 2, bytes, 16,
                                nullptr, nullptr),
            4);
}

TEST_F(CodePage, BadArgumentsAreRefused) {
  WCHAR wide[8];
  char bytes[8];
  // Serves as input and output at once in one row; its 8 bytes are room for the 4 WCHARs that row
  // claims.
  char same[8] = "abc";
  const char default_char = '*';
  BOOL used = FALSE;
  struct Case {
    const char* name;
    std::function<int()> call;
    DWORD error;
  };
  // Each row spoils one thing and keeps the rest usable, so the error can be put down to that one
  // thing. Bad pointers, sizes and code pages give ERROR_INVALID_PARAMETER, flags the code page
  // doesn't take give ERROR_INVALID_FLAGS. Of the negative lengths only -1 has a meaning, so -2 is
  // refused.
  const Case cases[] = {
      {"no input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"negative output size",
       [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, -1); },
       ERROR_INVALID_PARAMETER},
      {"no output but a size",
       [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"input is output",
       [&] {
         // Three ASCII characters need 3 of the 4 WCHARs, so the shared address is all that is
         // wrong.
         return MultiByteToWideChar(CP_UTF8, 0, same, 3, reinterpret_cast<WCHAR*>(same), 4);
       },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(437, 0, "abc", 3, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 takes no precomposed flag",
       [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"unknown flag", [&] { return MultiByteToWideChar(1252, 0x100, "abc", 3, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"wide: no input",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, 3, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide: zero length",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 0, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide: negative output size",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, bytes, -1, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide: unknown code page",
       [&] { return WideCharToMultiByte(850, 0, u"abc", 3, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with a default character",
       [&] {
         // UTF-8 refuses the default character itself, not only the flag that reports its use; the
         // next row tests the flag alone.
         return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, bytes, 8, &default_char, nullptr);
       },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with a used-default flag",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, bytes, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"invalid-characters flag is for UTF-8 only",
       [&] {
         // The same flag is accepted with UTF-8 in the test above, so what is refused here is its
         // combination with 1252.
         return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"abc", 3, bytes, 8, nullptr,
                                    nullptr);
       },
       ERROR_INVALID_FLAGS},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // A successful row leaves no error of its own, so without this the previous row's error could
    // satisfy the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(row.call(), 0);
    EXPECT_EQ(GetLastError(), row.error);
  }
}

TEST_F(CodePage, CallersDefaultCharacterReplacesWhatTheCodePageCannotHold) {
  char bytes[8] = {};
  const char star = '*';
  BOOL used = -1;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"a\u65E5", 2, bytes, 8, &star, &used), 2);
  // Built from an explicit length, because a conversion of 2 units writes no terminator.
  EXPECT_EQ(std::string(bytes, 2), "a*");
  EXPECT_EQ(used, TRUE);

  // The flag still holds TRUE from the first call, so this shows that a conversion without
  // replacements resets it.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"ab", 2, bytes, 8, &star, &used), 2);
  EXPECT_EQ(used, FALSE);
}

// iconv works through a fixed scratch buffer; text much longer than it, with
// replacements scattered through, must come out whole and in order.
TEST_F(CodePage, LongTextThroughIconvKeepsEveryCharacter) {
  std::u16string text;
  std::string expected;
  // The euro is added at i = 0, 97, ... 679, eight times in all. That makes 1400 + 8 = 1408 units
  // of text and 700 * 3 + 8 = 2108 expected bytes.
  for (int i = 0; i < 700; ++i) {
    text += u"\u65E5a";
    // Split into two literals because "a" would otherwise be read as a further hex digit of the
    // escape.
    expected += "\x93\xFA" "a";
    if (i % 97 == 0) {
      text += u'\u20AC';  // not in 932
      expected += '?';
    }
  }
  const int length = static_cast<int>(text.size());
  std::vector<char> bytes(expected.size());
  BOOL used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(932, 0, text.data(), length, bytes.data(),
                                static_cast<int>(bytes.size()), nullptr, &used),
            static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_TRUE(used);

  // Puts the broken character at the very end, where it can be noticed only once the input has run
  // out.
  std::string invalid_bytes = expected;
  invalid_bytes += '\x82';  // a lead byte without its trail
  std::u16string back_expected;
  // The replaced euros don't come back: each is a plain "?" in the bytes and stays one. With the
  // final U+FFFD the result is 1409 units.
  for (char16_t unit : text) back_expected += unit == u'\u20AC' ? u'?' : unit;
  back_expected += u'\uFFFD';
  std::vector<WCHAR> back(back_expected.size());
  ASSERT_EQ(MultiByteToWideChar(932, 0, invalid_bytes.data(),
                                static_cast<int>(invalid_bytes.size()), back.data(),
                                static_cast<int>(back.size())),
            static_cast<int>(back_expected.size()));
  EXPECT_EQ(std::u16string(back.begin(), back.end()), back_expected);
}

TEST_F(CodePage, AnsiCodePageIsUtf8ByDefault) {
  EXPECT_EQ(GetACP(), CP_UTF8);
  char bytes[4];
  // Two bytes for one accented letter shows that CP_ACP really converts as UTF-8; 1252 would need
  // only one.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", 1, bytes, 4, nullptr, nullptr), 2);
}

TEST_F(CodePage, AnsiCodePageFollowsTheSettings) {
  // Written while the process is running; the very next call must already follow it.
  WriteSettings("ansi-code-page = 1252\n");
  EXPECT_EQ(GetACP(), 1252u);
  char byte = 0;
  // An output of a single byte is enough only if CP_ACP now means 1252.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", 1, &byte, 1, nullptr, nullptr), 1);
  EXPECT_EQ(byte, '\xE9');

  // A second change within the same test, so an implementation that kept the first value it read
  // would fail here.
  WriteSettings("ansi-code-page = 936\n");
  EXPECT_EQ(GetACP(), 936u);
  WCHAR wide = 0;
  // Two bytes make one character in 936, so room for one WCHAR is enough.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xD6\xD0", 2, &wide, 1), 1);
  EXPECT_EQ(wide, u'\u4E2D');
}

}  // namespace
