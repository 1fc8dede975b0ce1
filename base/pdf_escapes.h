// The escapes of PDF names ('#' and two hex digits), the letter escapes of
// literal strings, and the two written forms of PDF strings.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/byte_string_view.h"

// Each '#' followed by at least two bytes becomes the byte those two hex
// digits give (a non-hex digit counts as 0); a '#' among the last two bytes
// stays as it is.
ByteString DecodePdfName(ByteStringView name);
// The same for a string, which is shared when it holds no '#'.
ByteString DecodePdfNameText(const ByteString& name);

// Bytes from 0x80 up, white space, delimiters and '#' become '#' and two
// upper-case hex digits. A name that needs no escape is shared.
ByteString EncodePdfName(const ByteString& name);

// The byte that a backslash and `letter` stand for in a literal string,
// for the letters n, r, t, b and f; -1 for any other byte.
inline int PdfStringLetterEscape(uint8_t letter) {
  switch (letter) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    default:
      return -1;
  }
}

// The literal form "(...)" with '(', ')' and '\' escaped and LF and CR
// written as \n and \r, or the hexadecimal form "<...>" in upper case.
ByteString EncodePdfString(const ByteString& bytes, bool hex);
