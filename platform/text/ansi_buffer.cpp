/*
 * Copies text and its NUL only when both fit: "abc" with size 4 returns 3, with size 3 returns 4.
 */
#include "platform/text/ansi_buffer.h"

#include <cstring>

namespace kq {

DWORD CopyToAnsiBuffer(std::string_view text, LPSTR buffer, DWORD size) {
  const DWORD needed = static_cast<DWORD>(text.size()) + 1;
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return needed - 1;
}

}  // namespace kq
