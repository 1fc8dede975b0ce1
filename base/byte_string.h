// The library's string of bytes: PDF names, keys and literal strings, file
// names in the ANSI code page, generated content. One pointer wide; copies
// share the block, which is copied only before a change.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/byte_string_view.h"
#include "base/string_block.h"
#include "base/string_number.h"

class BinaryBuf;
class CodePageConverter;
class WideString;

class ByteString : public StringCore<char> {
 public:
  ByteString() = default;
  // A negative length measures up to the NUL; a null pointer or a length of
  // 0 gives the empty string.
  ByteString(const char* chars, int32_t length = -1);
  // A null pointer or a length below 1 gives the empty string.
  ByteString(const uint8_t* bytes, int32_t length);
  explicit ByteString(char ch);
  ByteString(ByteStringView view);
  // The concatenation of two views.
  ByteString(ByteStringView first, ByteStringView second);

  ByteString& operator=(const char* chars);
  ByteString& operator=(ByteStringView view);
  ByteString& operator=(const BinaryBuf& buffer);

  // Replaces the text with a fresh block of exactly `length` bytes; they may
  // lie in this string's own block.
  void Load(const uint8_t* bytes, int32_t length);

  ByteString& operator+=(const char* chars);
  ByteString& operator+=(char ch);
  ByteString& operator+=(const ByteString& other);

  const uint8_t* GetPtr() const { return reinterpret_cast<const uint8_t*>(GetCStr()); }
  uint8_t operator[](int32_t index) const { return GetPtr()[index]; }
  // (null, 0) for the empty string.
  ByteStringView AsView() const {
    return block() ? ByteStringView(block()->chars(), block()->length()) : ByteStringView();
  }
  operator ByteStringView() const { return AsView(); }

  // Substrings clamp their arguments to the text; a result covering the whole
  // text shares the block.
  ByteString Mid(int32_t start, int32_t count) const;
  ByteString Mid(int32_t start) const;
  ByteString Left(int32_t count) const;
  ByteString Right(int32_t count) const;

  // Index of the first hit at or after `start`, or -1. The character search
  // stops at an embedded NUL.
  int32_t Find(char ch, int32_t start = 0) const;
  int32_t Find(ByteStringView needle, int32_t start = 0) const;

  // Inserts at the index clamped to 0..length; returns the new length.
  int32_t Insert(int32_t index, char ch);
  // Removes every occurrence; returns how many there were.
  int32_t Remove(char ch);
  // Lowers 'A' to 'Z' only, whatever the user's locale.
  void MakeLower();

  bool operator==(const ByteString& other) const;
  bool operator==(ByteStringView other) const { return AsView() == other; }
  bool operator==(const char* chars) const { return AsView() == ByteStringView(chars); }
  bool operator!=(const ByteString& other) const { return !(*this == other); }
  bool operator!=(ByteStringView other) const { return !(*this == other); }
  bool operator!=(const char* chars) const { return !(*this == chars); }
  // Folds only 'A' to 'Z' onto 'a' to 'z'.
  bool EqualNoCase(ByteStringView other) const;

  uint32_t GetID(int32_t start = 0) const { return AsView().GetID(start); }

  // The digits of IntegerToDigits (flags kIntegerSigned, kIntegerHex,
  // kIntegerUpperCase).
  static ByteString FromInteger(int32_t value, uint32_t flags);
  // The number form of generated PDF text: single precision, at most six
  // decimals, no exponent, no trailing zeros. NaN and the infinities give
  // "0"; magnitudes from 2^31 on give the whole number.
  static ByteString FromFloat(float value);

  // printf-style formatting into this string.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

  // UTF-16 text in the ANSI code page; a negative length measures up to the
  // 16-bit NUL.
  static ByteString FromUnicode(const char16_t* chars, int32_t length = -1);
  // Assigns the converter's byte form of the text (the default converter
  // when none is given).
  void ConvertFrom(const WideString& text, const CodePageConverter* converter = nullptr);
};

ByteString operator+(const ByteString& first, const char* second);
ByteString operator+(const char* first, const ByteString& second);
ByteString operator+(ByteStringView first, const char* second);
