// The four classes of bytes in PDF syntax, one fixed table shared by the
// word lexer and the syntax parser.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/hex_digit.h"

enum class PdfCharClass : uint8_t {
  kWhiteSpace,  // NUL, TAB, LF, FF, CR, space, and 0x80
  kDelimiter,   // % ( ) / < > [ ] { }
  kNumeric,     // + - . 0-9
  kRegular,     // every other byte, 0x0B and 0x81-0xFF included
};

namespace pdf_char_class_detail {

constexpr std::array<PdfCharClass, 256> MakeTable() {
  std::array<PdfCharClass, 256> table{};
  for (auto& entry : table) entry = PdfCharClass::kRegular;
  for (int byte : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20, 0x80}) {
    table[byte] = PdfCharClass::kWhiteSpace;
  }
  for (char byte : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) {
    table[static_cast<uint8_t>(byte)] = PdfCharClass::kDelimiter;
  }
  for (char byte : {'+', '-', '.'}) table[static_cast<uint8_t>(byte)] = PdfCharClass::kNumeric;
  for (char digit = '0'; digit <= '9'; ++digit) {
    table[static_cast<uint8_t>(digit)] = PdfCharClass::kNumeric;
  }
  return table;
}

}  // namespace pdf_char_class_detail

inline constexpr std::array<PdfCharClass, 256> kPdfCharClasses =
    pdf_char_class_detail::MakeTable();

inline PdfCharClass GetPdfCharClass(uint8_t byte) { return kPdfCharClasses[byte]; }

constexpr bool IsHexDigit(uint8_t byte) { return kq::HexDigitValue(byte) >= 0; }

// '0'-'9', 'a'-'f' and 'A'-'F' give their value; any other byte gives 0.
constexpr int HexDigitValue(uint8_t byte) {
  return IsHexDigit(byte) ? kq::HexDigitValue(byte) : 0;
}
