// The chained maps' table: bucket array, element count and node pool. The
// bucket count changes only when an owner asks (InitHashTable before the
// first insertion, Rehash after), and nodes are linked at the head of their
// bucket, so iteration order follows from the hashes, the order of
// insertion and, after a Rehash, the order in which the old buckets held them.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "base/container_size.h"
#include "base/memory_manager.h"
#include "base/node_pool.h"

// Iteration position of the chained maps: start from kMapStartPosition; 0 is
// the end.
using MapPosition = uintptr_t;
constexpr MapPosition kMapStartPosition = ~MapPosition{0};

// Node must be default-constructible with a `next` pointer first; a node's
// default state holds nothing to release.
template <typename Node>
class HashBuckets {
 public:
  static constexpr uint32_t kDefaultBucketCount = 17;

  explicit HashBuckets(int32_t nodes_per_block) : pool_(nodes_per_block) {}
  ~HashBuckets() { RemoveAll(); }
  HashBuckets(const HashBuckets&) = delete;
  HashBuckets& operator=(const HashBuckets&) = delete;

  uint32_t bucket_count() const { return bucket_count_; }
  int32_t count() const { return count_; }
  bool has_buckets() const { return buckets_ != nullptr; }

  Node* Head(uint32_t bucket) const { return buckets_ ? buckets_[bucket] : nullptr; }

  // The head of the first non-empty bucket from `bucket` on, or null.
  Node* FirstFrom(uint32_t bucket) const {
    if (!buckets_) return nullptr;
    for (; bucket < bucket_count_; ++bucket)
      if (buckets_[bucket]) return buckets_[bucket];
    return nullptr;
  }

  // A fresh node linked at the head of `bucket`; the first insertion makes
  // the bucket array.
  Node* Insert(uint32_t bucket) {
    count_ = CheckedSize(int64_t{count_} + 1);
    if (!buckets_) AllocateBuckets();
    Node* node = pool_.Take();
    node->next = buckets_[bucket];
    buckets_[bucket] = node;
    return node;
  }

  // Unlinks the node that `link` points at (as FindLink gave it) and returns
  // it to the pool; the last removal clears the whole table.
  void Remove(Node** link) {
    Node* node = *link;
    *link = node->next;
    *node = Node();
    pool_.Give(node);
    if (--count_ == 0) RemoveAll();
  }

  // Address of the link that points at the first node of `bucket` matching
  // `matches`, or null.
  template <typename Matches>
  Node** FindLink(uint32_t bucket, Matches matches) const {
    if (!buckets_) return nullptr;
    for (Node** link = &buckets_[bucket]; *link; link = &(*link)->next)
      if (matches(**link)) return link;
    return nullptr;
  }

  // Frees the bucket array (not the nodes) and sets the bucket count; with
  // `allocate`, makes a zeroed array of that count at once.
  void InitHashTable(uint32_t bucket_count, bool allocate) {
    assert(bucket_count > 0);
    MemFree(buckets_);
    buckets_ = nullptr;
    bucket_count_ = bucket_count;
    if (allocate) AllocateBuckets();
  }

  // Moves every node into a new array of `bucket_count` buckets, the bucket
  // of each given by `bucket_of(node)` under the new count.
  template <typename BucketOf>
  void Rehash(uint32_t bucket_count, BucketOf bucket_of) {
    assert(bucket_count > 0);
    Node** old_buckets = buckets_;
    const uint32_t old_count = bucket_count_;
    bucket_count_ = bucket_count;
    if (!old_buckets) return;
    AllocateBuckets();
    for (uint32_t bucket = 0; bucket < old_count; ++bucket)
      for (Node* node = old_buckets[bucket]; node;) {
        Node* next = node->next;
        Node*& head = buckets_[bucket_of(*node)];
        node->next = head;
        head = node;
        node = next;
      }
    MemFree(old_buckets);
  }

  // Releases every node's contents, then frees the bucket array and the node
  // blocks; the bucket count stays.
  void RemoveAll() {
    if (buckets_) {
      for (uint32_t bucket = 0; bucket < bucket_count_; ++bucket)
        for (Node* node = buckets_[bucket]; node;) {
          Node* next = node->next;
          *node = Node();
          node = next;
        }
    }
    MemFree(buckets_);
    buckets_ = nullptr;
    count_ = 0;
    pool_.FreeAll();
  }

 private:
  void AllocateBuckets() {
    const int32_t bytes = CheckedSize(bucket_count_, sizeof(Node*));
    buckets_ = static_cast<Node**>(MemAllocOrDie(bytes));
    std::memset(buckets_, 0, bytes);
  }

  Node** buckets_ = nullptr;
  uint32_t bucket_count_ = kDefaultBucketCount;
  int32_t count_ = 0;
  NodePool<Node> pool_;
};
