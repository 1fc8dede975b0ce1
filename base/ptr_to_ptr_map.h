// Chained hash map from pointers to pointers (values are not owned). The
// bucket of a key is (key >> 4) mod the bucket count, 17 unless
// InitHashTable chose another before the first insertion.
#pragma once

#include <cstdint>

#include "base/hash_buckets.h"
#include "base/memory_manager.h"

class PtrToPtrMap : public ManagedObject {
 public:
  explicit PtrToPtrMap(int32_t nodes_per_block) : table_(nodes_per_block) {}

  // True and the value when the key is present.
  bool Lookup(void* key, void*& value) const;
  // The key's value, inserted as null when the key is missing.
  void*& operator[](void* key);
  bool RemoveKey(void* key);
  // Hands out the element at `position` and moves to the next (0 after the
  // last). Start from kMapStartPosition.
  void GetNextAssoc(MapPosition& position, void*& key, void*& value) const;
  // For use before the first insertion.
  void InitHashTable(uint32_t bucket_count, bool allocate) {
    table_.InitHashTable(bucket_count, allocate);
  }
  // Spreads the elements over `bucket_count` buckets; for owners whose
  // element count outgrows the count they chose.
  void GrowHashTable(uint32_t bucket_count);
  void RemoveAll() { table_.RemoveAll(); }

  int32_t GetCount() const { return table_.count(); }
  uint32_t GetHashTableSize() const { return table_.bucket_count(); }
  bool HasHashTable() const { return table_.has_buckets(); }

 private:
  struct Node {
    Node* next = nullptr;
    void* key = nullptr;
    void* value = nullptr;
  };

  uint32_t BucketOf(void* key) const;
  Node** FindLink(void* key) const;

  HashBuckets<Node> table_;
};
