// The bodies of literal and hexadecimal strings.
#include <cstdint>

#include "base/binary_buf.h"
#include "base/byte_string.h"
#include "base/pdf_char_class.h"
#include "base/pdf_escapes.h"
#include "pdf/core/pdf_syntax_parser.h"

namespace {

// Collects bytes in runs, so that a long string costs few buffer appends.
class StringCollector {
 public:
  void Put(uint8_t byte) {
    if (staged_ == sizeof(stage_)) Flush();
    stage_[staged_++] = byte;
  }
  ByteString Finish() {
    Flush();
    return text_.GetByteString();
  }

 private:
  void Flush() {
    text_.AppendBlock(stage_, staged_);
    staged_ = 0;
  }

  BinaryBuf text_;
  uint8_t stage_[256];
  int32_t staged_ = 0;
};

bool IsOctalDigit(uint8_t byte) { return byte >= '0' && byte <= '7'; }

}  // namespace

ByteString PdfSyntaxParser::ReadString() {
  StringCollector text;
  uint64_t depth = 0;
  uint8_t byte;
  while (GetNextChar(byte)) {
    if (byte == ')') {
      if (depth == 0) break;
      --depth;
      text.Put(byte);
      continue;
    }
    if (byte == '(') ++depth;
    if (byte != '\\') {
      text.Put(byte);
      continue;
    }
    if (!GetNextChar(byte)) break;
    const int control = PdfStringLetterEscape(byte);
    if (control >= 0) {
      text.Put(static_cast<uint8_t>(control));
      continue;
    }
    switch (byte) {
      case '\r':  // a line continuation; an LF right after belongs to it
        if (GetNextChar(byte) && byte != '\n') --position_;
        break;
      case '\n':
        break;
      default: {
        if (!IsOctalDigit(byte)) {
          text.Put(byte);
          break;
        }
        // One to three octal digits; a byte that is not one is read again
        // as an ordinary byte.
        uint32_t value = byte - '0';
        for (int digits = 1; digits < 3; ++digits) {
          if (!GetNextChar(byte)) break;
          if (!IsOctalDigit(byte)) {
            --position_;
            break;
          }
          value = value * 8 + (byte - '0');
        }
        text.Put(static_cast<uint8_t>(value));
        break;
      }
    }
  }
  return text.Finish();
}

ByteString PdfSyntaxParser::ReadHexString() {
  StringCollector text;
  int high_nibble = -1;
  uint8_t byte;
  while (GetNextChar(byte) && byte != '>') {
    if (!IsHexDigit(byte)) continue;
    const int value = HexDigitValue(byte);
    if (high_nibble < 0) {
      high_nibble = value;
    } else {
      text.Put(static_cast<uint8_t>(high_nibble << 4 | value));
      high_nibble = -1;
    }
  }
  if (high_nibble >= 0) text.Put(static_cast<uint8_t>(high_nibble << 4));
  return text.Finish();
}
