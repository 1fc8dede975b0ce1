/*
 * Checks the lowest layer of PDF text: byte classes, number parsing, and the escapes of names and
 * strings. Tables of cases fix the exact results, including those for malformed input. A final
 * random test writes bytes in escaped form and reads them back, with WordLexer finding the end of
 * each string. Test data is kept in std::string and converted with an explicit length, so zero
 * bytes survive.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/byte_string.h"
#include "base/number_parser.h"
#include "base/pdf_char_class.h"
#include "base/pdf_escapes.h"
#include "base/word_lexer.h"

namespace {

ByteString Bytes(const std::string& text) {
  return ByteString(text.data(), static_cast<int32_t>(text.size()));
}

std::string Text(const ByteString& text) { return std::string(text.GetCStr(), text.GetLength()); }

// The view does not own its bytes, so `text` must outlive it; a temporary lasts only to the end of
// the full expression.
ByteStringView View(const std::string& text) {
  return ByteStringView(text.data(), static_cast<int32_t>(text.size()));
}

// The syntax parser relies on this table too.
TEST(PdfLexical, CharClasses) {
  // The totals together with the lists below fix the classes completely: when all 7 listed bytes
  // are white space and the total is 7, no other byte can be.
  int counts[4] = {};
  for (int byte = 0; byte < 256; ++byte) ++counts[int(GetPdfCharClass(uint8_t(byte)))];
  EXPECT_EQ(counts[int(PdfCharClass::kWhiteSpace)], 7);
  EXPECT_EQ(counts[int(PdfCharClass::kDelimiter)], 10);
  EXPECT_EQ(counts[int(PdfCharClass::kNumeric)], 13);
  for (uint8_t byte : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20, 0x80}) {
    EXPECT_EQ(GetPdfCharClass(byte), PdfCharClass::kWhiteSpace) << int(byte);
  }
  for (char byte : std::string("%()/<>[]{}")) {
    EXPECT_EQ(GetPdfCharClass(uint8_t(byte)), PdfCharClass::kDelimiter) << byte;
  }
  for (char byte : std::string("+-.0123456789")) {
    EXPECT_EQ(GetPdfCharClass(uint8_t(byte)), PdfCharClass::kNumeric) << byte;
  }
}

TEST(PdfLexical, ParseNumber) {
  const struct {
    std::string text;
    bool is_integer;
    int32_t integer;
    float real;
  } cases[] = {
      {"-17", true, -17, 0},
      {"+5", true, 5, 0},
      {"12abc", true, 12, 0},
      {"2147483647", true, 2147483647, 0},
      {"-2147483648", true, INT32_MIN, 0},
      // Wrapped, and reading stops at the digit that made the value negative.
      {"3000000000", true, -1294967296, 0},
      {"30000000001", true, -1294967296, 0},
      {"+", true, 0, 0},
      {"-", true, 0, 0},
      {"", true, 0, 0},
      {"3.", false, 0, 3.0f},
      {"-.5", false, 0, -0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    // Starts as the wrong answer, so the parser has to set the flag itself.
    bool is_integer = !c.is_integer;
    NumberValue value;
    ParseNumber(View(c.text), &is_integer, &value);
    // Fatal, because the flag decides which member of `value` may be read next.
    ASSERT_EQ(is_integer, c.is_integer);
    if (c.is_integer) {
      EXPECT_EQ(value.integer, c.integer);
    } else {
      EXPECT_EQ(value.real, c.real);
    }
  }
}

// Results are compared exactly. In "1e5" the letter is 101 - 48 = 53, so the value runs 1, then
// 1·10 + 53 = 63, then 63·10 + 5 = 635. Fraction digits after the eleventh are cut off, not
// rounded: a 1 followed by a 9 stays 1e-11.
TEST(PdfLexical, StringToFloat) {
  const struct {
    std::string text;
    float value;
  } cases[] = {
      {"1e5", 635.0f},  // 'e' counts as the digit 53; no exponent is read
      {"0.00000000001", 1e-11f},
      {"0.000000000001", 0.0f},  // the twelfth fraction digit is ignored
      {"0.000000000019", 1e-11f},
      {"-.5", -0.5f},
      {"+2.25", 2.25f},
      {".", 0.0f},
      {"", 0.0f},
      {"-", 0.0f},
      {"16777217", 16777216.0f},  // accumulated in single precision
  };
  for (const auto& c : cases) EXPECT_EQ(StringToFloat(View(c.text)), c.value) << c.text;
  EXPECT_EQ(StringToFloat(View("0.123456789012345")), StringToFloat(View("0.12345678901")));
}

TEST(PdfLexical, NameEscapes) {
  const struct {
    std::string encoded, decoded;
  } decode_cases[] = {
      {"A#20B", "A B"},
      {"#41#4a#4A", "AJJ"},
      {"A#zz", std::string("A\0", 2)},  // a non-hex digit counts as 0
      {"A#2", "A#2"},                   // '#' among the last two bytes stays
      {"A#", "A#"},
      {"#", "#"},
      {"", ""},
  };
  for (const auto& c : decode_cases) {
    // Both decoders, the one taking a view and the one taking a ByteString, must agree.
    EXPECT_EQ(Text(DecodePdfName(View(c.encoded))), c.decoded) << c.encoded;
    EXPECT_EQ(Text(DecodePdfNameText(Bytes(c.encoded))), c.decoded) << c.encoded;
  }

  // The '#' itself is escaped, or the name would read back differently. 0xFF is escaped too,
  // although the class table counts it neither as white space nor as a delimiter.
  const struct {
    std::string name, encoded;
  } encode_cases[] = {
      {"A B#", "A#20B#23"},
      {"a/b(c)%", "a#2Fb#28c#29#25"},
      {std::string("\0\x80\xFF", 3), "#00#80#FF"},
      {"\x0B\x7F~", "\x0B\x7F~"},  // regular bytes stay
  };
  for (const auto& c : encode_cases) EXPECT_EQ(Text(EncodePdfName(Bytes(c.name))), c.encoded);

  // Nothing to change: the same block comes back.
  const ByteString plain("Plain-1.0");
  EXPECT_EQ(EncodePdfName(plain).GetPtr(), plain.GetPtr());
  EXPECT_EQ(DecodePdfNameText(plain).GetPtr(), plain.GetPtr());
}

TEST(PdfLexical, StringForms) {
  // In the literal form, parentheses, backslash, CR and LF get a backslash, while tab and zero
  // bytes go out as they are. A raw CR would not do, since PDF readers take an unescaped line end
  // in a string as LF.
  const struct {
    std::string bytes;
    bool hex;
    std::string encoded;
  } cases[] = {
      {"a(b)\n", false, "(a\\(b\\)\\n)"},
      {"\r\\\t", false, "(\\r\\\\\t)"},
      {std::string("\0", 1), false, std::string("(\0)", 3)},
      {"", false, "()"},
      {"\x01\xAB", true, "<01AB>"},
      {"", true, "<>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(EncodePdfString(Bytes(c.bytes), c.hex)), c.encoded);
}

std::string RandomBytes(std::mt19937& random) {
  std::string bytes(random() % 64, '\0');
  // Half the strings from a small alphabet rich in what needs escaping.
  const bool escapes = random() & 1;
  for (char& byte : bytes) {
    // The literal has 16 characters, so index 16 picks its terminating zero, which puts zero bytes
    // in the mix as well.
    byte = escapes ? "#()\\\r\n/%<> aZ09\x80"[random() % 17] : static_cast<char>(random());
  }
  return bytes;
}

TEST(PdfLexical, EscapedFormsReadBack) {
  // A fixed seed gives the same strings in every run, so a failure can be repeated.
  std::mt19937 random(20240617);
  for (int i = 0; i < 2000; ++i) {
    const std::string bytes = RandomBytes(random);
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(Text(DecodePdfName(EncodePdfName(Bytes(bytes)))), bytes);

    const std::string literal = Text(EncodePdfString(Bytes(bytes), false));
    WordLexer lexer(reinterpret_cast<const uint8_t*>(literal.data()),
                    static_cast<uint32_t>(literal.size()));
    // The whole literal must come back as one word: a parenthesis left unescaped could end it
    // early or run past its end. Only its extent is checked, as the escapes are not undone here.
    const ByteStringView word = lexer.GetWord();
    EXPECT_EQ(std::string(word.GetChars(), word.GetLength()), literal);
    // An empty second word shows that nothing was left over.
    EXPECT_TRUE(lexer.GetWord().IsEmpty());
  }
}

}  // namespace
