/*
 * Converts names and strings between raw bytes and their escaped PDF spelling. Encoders work out
 * the output length first, counting escapes where the content decides it; BuildString then
 * reserves that room and a writer fills it. The writers do no bounds checks, so count and writer
 * must agree on which bytes are escaped.
 */
#include "base/pdf_escapes.h"

#include <cstring>

#include "base/pdf_char_class.h"

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

bool NeedsNameEscape(uint8_t byte) {
  // '#' has to be escaped because DecodePdfName would take it for the start of an escape.
  return byte >= 0x80 || byte == '#' || GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace ||
         GetPdfCharClass(byte) == PdfCharClass::kDelimiter;
}

char* PutHexByte(char* out, uint8_t byte) {
  *out++ = kUpperHexDigits[byte >> 4];
  *out++ = kUpperHexDigits[byte & 0x0F];
  return out;
}

// Fills a string of exactly `length` bytes through `write(out)`, which
// returns the end of what it wrote.
template <typename Writer>
ByteString BuildString(int64_t length, Writer write) {
  ByteString result;
  // The length comes in as 64 bits so that doubling or tripling a 32-bit length cannot overflow
  // before it is checked.
  char* const begin = result.GetBuffer(CheckedStringLength(length));
  char* const end = write(begin);
  // The final length is what was really written, which is less than reserved when DecodePdfName
  // shrinks escapes.
  result.ReleaseBuffer(static_cast<int32_t>(end - begin));
  return result;
}

ByteString EncodeHexString(const uint8_t* bytes, int32_t length) {
  return BuildString(2 + 2 * int64_t{length}, [&](char* out) {
    *out++ = '<';
    for (int32_t i = 0; i < length; ++i) out = PutHexByte(out, bytes[i]);
    *out++ = '>';
    return out;
  });
}

ByteString EncodeLiteralString(const uint8_t* bytes, int32_t length) {
  const auto needs_backslash = [](uint8_t byte) {
    // Line ends are written as letters because PDF readers take a raw CR inside a literal string
    // as LF. Parentheses are escaped even when balanced, which spares tracking their nesting.
    return byte == '(' || byte == ')' || byte == '\\' || byte == '\n' || byte == '\r';
  };
  int64_t escapes = 0;
  for (int32_t i = 0; i < length; ++i) escapes += needs_backslash(bytes[i]);
  return BuildString(2 + length + escapes, [&](char* out) {
    *out++ = '(';
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t byte = bytes[i];
      if (needs_backslash(byte)) *out++ = '\\';
      *out++ = byte == '\n' ? 'n' : byte == '\r' ? 'r' : static_cast<char>(byte);
    }
    *out++ = ')';
    return out;
  });
}

}  // namespace

ByteString DecodePdfName(ByteStringView name) {
  const uint8_t* bytes = name.GetPtr();
  const int32_t length = name.GetLength();
  if (length == 0 || !std::memchr(bytes, '#', length)) return ByteString(name);
  return BuildString(length, [&](char* out) {
    for (int32_t i = 0; i < length; ++i) {
      // Two bytes must follow the '#': "A#42" becomes "AB", while "A#4" stays as it is. A byte
      // that is no hex digit counts as 0, so "#G1" gives the byte 0x01.
      if (bytes[i] == '#' && length - i > 2) {
        *out++ = static_cast<char>(HexDigitValue(bytes[i + 1]) * 16 + HexDigitValue(bytes[i + 2]));
        i += 2;
      } else {
        *out++ = static_cast<char>(bytes[i]);
      }
    }
    return out;
  });
}

ByteString DecodePdfNameText(const ByteString& name) {
  if (!std::memchr(name.GetPtr(), '#', name.GetLength())) return name;
  return DecodePdfName(name.AsView());
}

ByteString EncodePdfName(const ByteString& name) {
  const uint8_t* bytes = name.GetPtr();
  const int32_t length = name.GetLength();
  int64_t escapes = 0;
  for (int32_t i = 0; i < length; ++i) escapes += NeedsNameEscape(bytes[i]);
  if (escapes == 0) return name;
  // Each escape turns one byte into three, hence two extra: "A B" needs 3 + 2 = 5 bytes for
  // "A#20B".
  return BuildString(length + 2 * escapes, [&](char* out) {
    for (int32_t i = 0; i < length; ++i) {
      if (NeedsNameEscape(bytes[i])) {
        *out++ = '#';
        out = PutHexByte(out, bytes[i]);
      } else {
        *out++ = static_cast<char>(bytes[i]);
      }
    }
    return out;
  });
}

ByteString EncodePdfString(const ByteString& bytes, bool hex) {
  // For n bytes the hex form takes exactly 2n + 2, the literal form between n + 2 and 2n + 2.
  return hex ? EncodeHexString(bytes.GetPtr(), bytes.GetLength())
             : EncodeLiteralString(bytes.GetPtr(), bytes.GetLength());
}
