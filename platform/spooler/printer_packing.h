// How the spooler's enumerations lay out their answer in the caller's
// buffer: the records first, then the strings they point to, so that one
// block holds it all. Records are copied in whole, so the buffer needs no
// particular alignment.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/windows_types.h"
#include "platform/text/ansi_text.h"

namespace kq {

// The spooler's text in the caller's character type: UTF-16 as it is, or
// the ANSI code page.
template <typename Char>
std::basic_string<Char> SpoolerText(const std::u16string& text);
template <>
inline std::u16string SpoolerText<char16_t>(const std::u16string& text) {
  return text;
}
template <>
inline std::string SpoolerText<char>(const std::u16string& text) {
  return AnsiFromWide(text);
}

template <typename Char>
size_t PackedBytes(const std::basic_string<Char>& text) {
  return (text.size() + 1) * sizeof(Char);
}

// Hands out the string area after the records.
template <typename Char>
class PackedStrings {
 public:
  explicit PackedStrings(BYTE* start) : next_(start) {}

  // Copies the text with its terminator and moves past it.
  Char* Put(const std::basic_string<Char>& text) {
    BYTE* start = next_;
    std::memcpy(start, text.c_str(), PackedBytes(text));
    next_ += PackedBytes(text);
    return reinterpret_cast<Char*>(start);
  }

 private:
  BYTE* next_;
};

// The enumeration protocol over a list of `size` bytes holding `count`
// records: sets `*needed` and `*returned`, and answers ERROR_SUCCESS when
// the buffer takes the list, else ERROR_INSUFFICIENT_BUFFER (a first call
// with no buffer learns the size), ERROR_INVALID_USER_BUFFER for a null
// buffer that claims a size.
DWORD CheckListBuffer(size_t size, const BYTE* buffer, DWORD buffer_size, DWORD* needed,
                      DWORD* returned);

}  // namespace kq
