/*
 * Measures, builds and extends UTF-16 text, with the non-empty constructors and += all going
 * through ConcatInPlace.
 */
#include "base/wide_string.h"

int32_t WideStringLength(const char16_t* chars) {
  const char16_t* end = chars;
  while (*end) ++end;
  return CheckedStringLength(end - chars);
}

WideString::WideString(const char16_t* chars, int32_t length) {
  if (!chars) return;
  if (length < 0) length = WideStringLength(chars);
  ConcatInPlace(length, chars);
}

WideString::WideString(char16_t ch) { ConcatInPlace(1, &ch); }

WideString& WideString::operator+=(const char16_t* chars) {
  if (chars) ConcatInPlace(WideStringLength(chars), chars);
  return *this;
}

WideString& WideString::operator+=(char16_t ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

WideString& WideString::operator+=(const WideString& other) {
  // The stored length is used, so NULs inside the other text are carried over.
  ConcatInPlace(other.GetLength(), other.GetCStr());
  return *this;
}

void WideString::Reserve(int32_t capacity) {
  // An empty string holds no block, so there is nothing to keep room in.
  if (IsEmpty()) return;
  const int32_t length = GetLength();
  GetBuffer(capacity);
  // The saved length is given back because measuring would cut the text at a NUL inside it.
  ReleaseBuffer(length);
}
