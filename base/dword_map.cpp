/*
 * Maps 32-bit keys to values in one buffer of pairs sorted by key, so that lookups can bisect it.
 */
#include "base/dword_map.h"

int32_t DWordMap::Bisect(uint32_t key, bool& found) const {
  int32_t low = 0;
  int32_t high = GetCount() - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const uint32_t middle_key = pairs()[middle].key;
    if (middle_key == key) {
      found = true;
      return middle;
    }
    if (middle_key > key)
      high = middle - 1;
    else
      low = middle + 1;
  }
  found = false;
  // The index of the first larger key, where a new pair belongs: key 5 among 2, 4, 8 gives 2.
  return low;
}

bool DWordMap::Lookup(uint32_t key, uint32_t& value) const {
  bool found;
  const int32_t index = Bisect(key, found);
  if (found) value = pairs()[index].value;
  return found;
}

void DWordMap::SetAt(uint32_t key, uint32_t value) {
  const Pair added = {key, value};
  const int32_t count = GetCount();
  // Keys arriving in ascending order are appended without a search; the empty case is tested
  // first, as it has no last pair.
  if (count == 0 || key > pairs()[count - 1].key) {
    buffer_.AppendBlock(&added, sizeof(added));
    return;
  }
  bool found;
  const int32_t index = Bisect(key, found);
  if (found)
    pairs()[index].value = value;
  else
    buffer_.InsertBlock(index * static_cast<int32_t>(sizeof(Pair)), &added, sizeof(added));
}

void DWordMap::GetNextAssoc(int32_t& position, uint32_t& key, uint32_t& value) const {
  // Positions count from 1 because 0 marks the end; out of range, key and value stay untouched.
  if (position < 1 || position > GetCount()) {
    position = 0;
    return;
  }
  const Pair& pair = pairs()[position - 1];
  key = pair.key;
  value = pair.value;
  position = position < GetCount() ? position + 1 : 0;
}
