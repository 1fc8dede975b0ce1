// Chained hash map from byte strings to pointers (values are not owned). A
// key's hash is h = h × 33 + byte over its bytes (unsigned 32-bit); its
// bucket is the hash mod the bucket count, 17 unless InitHashTable chose
// another before the first insertion.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/hash_buckets.h"
#include "base/memory_manager.h"

class StringToPtrMap : public ManagedObject {
 public:
  explicit StringToPtrMap(int32_t nodes_per_block) : table_(nodes_per_block) {}

  static uint32_t HashKey(ByteStringView key);

  // True and the value when the key is present.
  bool Lookup(ByteStringView key, void*& value) const;
  // The key's value, inserted as null (with a copy of the key) when missing.
  void*& operator[](ByteStringView key);
  bool RemoveKey(ByteStringView key);
  // Hands out the element at `position` and moves to the next (0 after the
  // last). Start from kMapStartPosition.
  void GetNextAssoc(MapPosition& position, ByteString& key, void*& value) const;
  // For use before the first insertion.
  void InitHashTable(uint32_t bucket_count, bool allocate) {
    table_.InitHashTable(bucket_count, allocate);
  }
  void RemoveAll() { table_.RemoveAll(); }

  int32_t GetCount() const { return table_.count(); }
  uint32_t GetHashTableSize() const { return table_.bucket_count(); }
  bool HasHashTable() const { return table_.has_buckets(); }

 private:
  struct Node {
    Node* next = nullptr;
    uint32_t bucket = 0;  // kept from insertion, for iteration
    ByteString key;
    void* value = nullptr;
  };

  uint32_t BucketOf(ByteStringView key) const { return HashKey(key) % table_.bucket_count(); }
  Node** FindLink(ByteStringView key) const;

  HashBuckets<Node> table_;
};
