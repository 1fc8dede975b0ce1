#include <cstdio>

#include "base/byte_string.h"

void ByteString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatV(format, arguments);
  va_end(arguments);
}

void ByteString::FormatV(const char* format, va_list arguments) {
  // Measure exactly what will be printed rather than estimate it.
  va_list measuring;
  va_copy(measuring, arguments);
  const int printed = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (printed <= 0) {
    Empty();
    return;
  }
  // A fresh block, adopted only after printing: an argument may point into
  // this string's own block.
  StringBlock<char>* block = StringBlock<char>::Create(CheckedStringLength(printed));
  std::vsnprintf(block->chars(), static_cast<size_t>(printed) + 1, format, arguments);
  Adopt(block);
  ReleaseBuffer(-1);
}
