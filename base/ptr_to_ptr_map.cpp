/*
 * Maps pointers to pointers by hashing the key's address into a bucket table. Lookup, insertion
 * and removal share FindLink, which yields the link that points at the node, and removal passes
 * that link on to the table. GetNextAssoc uses a node's address as the position of the walk.
 */
#include "base/ptr_to_ptr_map.h"

uint32_t PtrToPtrMap::BucketOf(void* key) const {
  // With 17 buckets, key 0x1230 gives 0x123 = 291, and 291 % 17 = bucket 2.
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(key) >> 4) % table_.bucket_count());
}

void PtrToPtrMap::GrowHashTable(uint32_t bucket_count) {
  table_.Rehash(bucket_count, [this](const Node& node) { return BucketOf(node.key); });
}

PtrToPtrMap::Node** PtrToPtrMap::FindLink(void* key) const {
  return table_.FindLink(BucketOf(key), [key](const Node& node) { return node.key == key; });
}

bool PtrToPtrMap::Lookup(void* key, void*& value) const {
  Node** link = FindLink(key);
  if (!link) return false;
  value = (*link)->value;
  return true;
}

void*& PtrToPtrMap::operator[](void* key) {
  if (Node** link = FindLink(key)) return (*link)->value;
  Node* node = table_.Insert(BucketOf(key));
  // Insert is told only the bucket, so the key is filled in here.
  node->key = key;
  return node->value;
}

bool PtrToPtrMap::RemoveKey(void* key) {
  Node** link = FindLink(key);
  if (!link) return false;
  table_.Remove(link);
  return true;
}

void PtrToPtrMap::GetNextAssoc(MapPosition& position, void*& key, void*& value) const {
  const Node* node = position == kMapStartPosition ? table_.FirstFrom(0)
                                                   : reinterpret_cast<const Node*>(position);
  if (!node) {
    position = 0;
    key = value = nullptr;
    return;
  }
  key = node->key;
  value = node->value;
  // At the end of a chain the walk goes on in a later bucket. The position names the following
  // node, which must still be in the map at the next call.
  const Node* next = node->next ? node->next : table_.FirstFrom(BucketOf(node->key) + 1);
  position = reinterpret_cast<MapPosition>(next);
}
