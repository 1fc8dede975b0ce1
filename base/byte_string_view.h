// A non-owning run of bytes: the form in which most string, map and parser
// operations take their input.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/string_block.h"

class ByteStringView {
 public:
  constexpr ByteStringView() = default;
  // A NUL-terminated text; null gives the empty view.
  ByteStringView(const char* chars)
      : ByteStringView(chars,
                       chars ? CheckedStringLength(static_cast<int64_t>(std::strlen(chars))) : 0) {}
  // A null pointer or a length below 1 gives the empty view.
  constexpr ByteStringView(const uint8_t* bytes, int32_t length)
      : ptr_(bytes && length > 0 ? bytes : nullptr), length_(bytes && length > 0 ? length : 0) {}
  ByteStringView(const char* chars, int32_t length)
      : ByteStringView(reinterpret_cast<const uint8_t*>(chars), length) {}

  // Null for the empty view.
  const uint8_t* GetPtr() const { return ptr_; }
  const char* GetChars() const { return reinterpret_cast<const char*>(ptr_); }
  int32_t GetLength() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  uint8_t operator[](int32_t index) const { return ptr_[index]; }

  // Up to four bytes from `start` packed big-endian into a number, missing
  // bytes as zeros ("LW" gives 0x4C570000); 0 when start is outside the view.
  uint32_t GetID(int32_t start = 0) const;

  bool operator==(ByteStringView other) const {
    return length_ == other.length_ &&
           (length_ == 0 || std::memcmp(ptr_, other.ptr_, length_) == 0);
  }
  bool operator!=(ByteStringView other) const { return !(*this == other); }

 private:
  const uint8_t* ptr_ = nullptr;
  int32_t length_ = 0;
};
