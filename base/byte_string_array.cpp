#include "base/byte_string_array.h"

#include <new>

void ByteStringArray::Add(const ByteString& text) {
  // The new unit is zero-filled, which is an empty string: construct over it.
  new (InsertSpaceAt(GetSize(), 1)) ByteString(text);
}

void ByteStringArray::RemoveAll() {
  auto* strings = reinterpret_cast<ByteString*>(GetData());
  for (int32_t i = 0; i < GetSize(); ++i) strings[i].~ByteString();
  SetSize(0);
}
