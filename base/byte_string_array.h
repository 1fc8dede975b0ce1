// An array of ByteStrings that owns its strings: they are released by
// RemoveAll and by the destructor. A zero-filled unit is the empty string.
#pragma once

#include <cstdint>

#include "base/basic_array.h"
#include "base/byte_string.h"

// Private base: the untyped operations (shrinking, RemoveAt) would drop
// strings without releasing them.
class ByteStringArray : private BasicArray {
 public:
  ByteStringArray() : BasicArray(sizeof(ByteString)) {}
  ~ByteStringArray() { RemoveAll(); }

  // Appends a copy of `text` (sharing its block).
  void Add(const ByteString& text);
  // The string at `index`; the caller keeps the index below the size.
  const ByteString& GetAt(int32_t index) const {
    return *reinterpret_cast<const ByteString*>(GetUnitAt(index));
  }
  // Releases every string; the size becomes 0.
  void RemoveAll();

  using BasicArray::GetSize;
  using ManagedObject::operator new;
  using ManagedObject::operator delete;
};
