// The UTF-16 twin of ByteString: file names and text handed to the system.
// The same shared, copy-on-write block, with 16-bit code units.
#pragma once

#include <cstdint>

#include "base/string_block.h"

// The number of 16-bit units before the 16-bit NUL (wcslen for UTF-16).
int32_t WideStringLength(const char16_t* chars);

class WideString : public StringCore<char16_t> {
 public:
  WideString() = default;
  // A negative length measures up to the 16-bit NUL; a null pointer or a
  // length of 0 gives the empty string.
  WideString(const char16_t* chars, int32_t length = -1);
  explicit WideString(char16_t ch);

  WideString& operator+=(const char16_t* chars);
  WideString& operator+=(char16_t ch);
  WideString& operator+=(const WideString& other);

  char16_t operator[](int32_t index) const { return GetCStr()[index]; }

  // Raises the capacity to `capacity` units without changing the text; an
  // empty string stays empty, without a block.
  void Reserve(int32_t capacity);
};
