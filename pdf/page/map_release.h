// Releasing every value of a cache map and emptying it.
#pragma once

#include "base/ptr_to_ptr_map.h"
#include "base/string_to_ptr_map.h"

// Null values are skipped. Entries stay in the map until the walk ends, so `release` must not add
// or remove any.
template <typename Value, typename Map, typename Key, typename Release>
void ReleaseMapValues(Map& map, Release release) {
  MapPosition position = kMapStartPosition;
  while (position) {
    Key key{};
    void* value = nullptr;
    map.GetNextAssoc(position, key, value);
    if (value) release(static_cast<Value*>(value));
  }
  map.RemoveAll();
}

// Supplies the key type, which cannot be deduced, so that callers name just Value; the overload
// below does likewise for string keys.
template <typename Value, typename Release>
void ReleaseMapValues(PtrToPtrMap& map, Release release) {
  ReleaseMapValues<Value, PtrToPtrMap, void*>(map, release);
}

template <typename Value, typename Release>
void ReleaseMapValues(StringToPtrMap& map, Release release) {
  ReleaseMapValues<Value, StringToPtrMap, ByteString>(map, release);
}
