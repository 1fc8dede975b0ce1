// Text-building forms of BinaryBuf: the output of the PDF writer, the
// content generator and the encoders. Long text is built here rather than
// by appending to strings.
#pragma once

#include <cstdint>

#include "base/binary_buf.h"
#include "base/byte_string_view.h"

class WideString;

class TextBuf : public BinaryBuf {
 public:
  TextBuf& operator<<(ByteStringView text);
  // Decimal digits, with '-' for a negative value.
  TextBuf& operator<<(int32_t value);
  // Narrowed to single precision and written as ByteString::FromFloat does.
  TextBuf& operator<<(double value);
  TextBuf& operator<<(const BinaryBuf& other);
};

// Builds UTF-16 text, two bytes per code unit.
class WideTextBuf : public BinaryBuf {
 public:
  // Returns the new size in bytes.
  int32_t AppendChar(char16_t unit);
  WideTextBuf& operator<<(const WideString& text);
};
