/*
 * Fills and trims fixed character buffers. FormatBounded rejects a result that does not fit, while
 * CopyCut keeps as much of the text as does.
 */
#include "install/common/bounded_path.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kq_install {

bool FormatBounded(char* buffer, size_t size, const char* format, ...) {
  if (size == 0) return false;
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  // vsnprintf returns the full length without the NUL, so in a buffer of 260 a length of 259 fits
  // and 260 does not.
  if (length < 0 || static_cast<size_t>(length) >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

void CopyCut(char* buffer, size_t size, const char* text) {
  if (size == 0) return;
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

void CutTrailingSlash(char* path) {
  const size_t length = std::strlen(path);
  if (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/')) path[length - 1] = '\0';
}

}  // namespace kq_install
