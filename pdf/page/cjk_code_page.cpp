/*
 * Converts one character at a time with the platform's code page functions, and gives 0 when the
 * result is not exactly one character or one code.
 */
#include "pdf/page/cjk_code_page.h"

#include "platform/text/code_page.h"

uint16_t UnicodeFromCodePageCode(uint32_t code_page, uint32_t code) {
  char bytes[2];
  int length = 0;
  if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
  bytes[length++] = static_cast<char>(code);
  char16_t wide[2];
  const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  // A count of 0 is a failed conversion and 2 means the bytes stand for two characters, so only 1
  // is accepted.
  return count == 1 ? wide[0] : 0;
}

uint32_t CodePageCodeFromUnicode(uint32_t code_page, uint16_t unicode) {
  const char16_t wide = unicode;
  char bytes[4];
  BOOL used_default = FALSE;
  const int count =
      WideCharToMultiByte(code_page, 0, &wide, 1, bytes, sizeof(bytes), nullptr, &used_default);
  // Without this check the default character's own code would pass for a real answer.
  if (used_default) return 0;
  if (count == 1) return static_cast<uint8_t>(bytes[0]);
  if (count == 2)
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) << 8 |
           static_cast<uint8_t>(bytes[1]);
  return 0;
}
