/*
 * Hashes a key to a bucket and leaves the chains to table_; Lookup, operator[] and RemoveKey share
 * FindLink, which yields the pointer leading to the node, so the node can be read or removed
 * without a second search.
 */
#include "base/string_to_ptr_map.h"

uint32_t StringToPtrMap::HashKey(ByteStringView key) {
  uint32_t hash = 0;
  // Overflow wraps, as the hash is unsigned. "AB" gives 65 × 33 + 66 = 2211, which is bucket 1 of
  // 17.
  for (int32_t i = 0; i < key.GetLength(); ++i) hash = hash * 33 + key[i];
  return hash;
}

StringToPtrMap::Node** StringToPtrMap::FindLink(ByteStringView key) const {
  return table_.FindLink(BucketOf(key), [key](const Node& node) { return node.key == key; });
}

bool StringToPtrMap::Lookup(ByteStringView key, void*& value) const {
  Node** link = FindLink(key);
  if (!link) return false;
  value = (*link)->value;
  return true;
}

void*& StringToPtrMap::operator[](ByteStringView key) {
  if (Node** link = FindLink(key)) return (*link)->value;
  const uint32_t bucket = BucketOf(key);
  Node* node = table_.Insert(bucket);
  node->bucket = bucket;
  node->key = key;
  return node->value;
}

bool StringToPtrMap::RemoveKey(ByteStringView key) {
  Node** link = FindLink(key);
  if (!link) return false;
  table_.Remove(link);
  return true;
}

void StringToPtrMap::GetNextAssoc(MapPosition& position, ByteString& key, void*& value) const {
  const Node* node = position == kMapStartPosition ? table_.FirstFrom(0)
                                                   : reinterpret_cast<const Node*>(position);
  if (!node) {
    position = 0;
    key.Empty();
    value = nullptr;
    return;
  }
  key = node->key;
  value = node->value;
  // At the end of a chain the walk goes on from the next bucket; a null here becomes position 0,
  // which ends the iteration.
  const Node* next = node->next ? node->next : table_.FirstFrom(node->bucket + 1);
  position = reinterpret_cast<MapPosition>(next);
}
