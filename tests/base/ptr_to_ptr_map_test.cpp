/*
 * Tests a chained hash map from pointers to pointers, including its iteration order, the lifetime
 * of its bucket array and its growth. A key's bucket is (key >> 4) modulo the bucket count, and a
 * new key goes to the head of its chain. KeysInOrder() exposes that order, and the last test
 * compares it with a model built from standard containers.
 */
#include "base/ptr_to_ptr_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <random>
#include <unordered_map>
#include <vector>

#include "tests/base/container_allocation_log.h"

namespace {

void* Ptr(uintptr_t number) { return reinterpret_cast<void*>(number); }

// GetNextAssoc advances the position and leaves it null after the last element. An empty map
// returns early because the start position is itself non-null and would enter the loop.
std::vector<uintptr_t> KeysInOrder(const PtrToPtrMap& map) {
  std::vector<uintptr_t> keys;
  if (map.GetCount() == 0) return keys;
  MapPosition position = kMapStartPosition;
  while (position) {
    void* key;
    void* value;
    map.GetNextAssoc(position, key, value);
    keys.push_back(reinterpret_cast<uintptr_t>(key));
  }
  return keys;
}

TEST(PtrToPtrMap, IterationOrderFollowsBucketsAndHeadInsertion) {
  struct Case {
    const char* name;
    uint32_t bucket_count;  // 0: the default
    std::vector<uintptr_t> inserted;
    std::vector<uintptr_t> expected;
  };
  // Shifting by 4 puts 1 to 15 in bucket 0, 16 to 31 in bucket 1 and 32 to 40 in bucket 2.
  // Ascending insertion at the head makes each bucket read back in descending order.
  std::vector<uintptr_t> object_numbers, by_bucket;
  for (uintptr_t n = 1; n <= 40; ++n) object_numbers.push_back(n);
  for (uintptr_t n = 15; n >= 1; --n) by_bucket.push_back(n);
  for (uintptr_t n = 31; n >= 16; --n) by_bucket.push_back(n);
  for (uintptr_t n = 40; n >= 32; --n) by_bucket.push_back(n);
  // With the default 17 buckets, 0x120 >> 4 is 18, which falls in bucket 1 beside 0x10, and 0x110
  // >> 4 is 17, which falls in bucket 0 beside key 0. In both cases the later key is visited
  // first.
  const Case cases[] = {
      {"0x10 and 0x120 share bucket 1", 0, {0x10, 0x120, 0x20}, {0x120, 0x10, 0x20}},
      {"bucket 0 first, then by bucket", 0, {0x20, 0x0, 0x110}, {0x110, 0x0, 0x20}},
      {"object numbers in 1013 buckets", 1013, object_numbers, by_bucket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtrToPtrMap map(10);
    if (c.bucket_count) map.InitHashTable(c.bucket_count, true);
    for (uintptr_t key : c.inserted) map[Ptr(key)] = Ptr(key + 1);
    EXPECT_EQ(KeysInOrder(map), c.expected);
  }
}

TEST(PtrToPtrMap, BucketArrayLivesWhileTheMapHoldsKeys) {
  kqtest::ContainerAllocationLog log;
  PtrToPtrMap map(10);
  EXPECT_FALSE(map.HasHashTable());
  void* value = Ptr(1);
  EXPECT_FALSE(map.Lookup(Ptr(0x40), value));
  EXPECT_FALSE(map.RemoveKey(Ptr(0x40)));
  EXPECT_TRUE(log.sizes.empty());  // nothing allocated before the first insertion

  // Reading through operator[] is enough to insert a missing key, and so to allocate the bucket
  // array.
  EXPECT_EQ(map[Ptr(0x40)], nullptr);  // inserted with a null value
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_EQ(log.sizes.front(), 17 * sizeof(void*));
  map[Ptr(0x50)] = Ptr(7);
  EXPECT_TRUE(map.Lookup(Ptr(0x50), value));
  EXPECT_EQ(value, Ptr(7));

  EXPECT_TRUE(map.RemoveKey(Ptr(0x40)));
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_TRUE(map.RemoveKey(Ptr(0x50)));
  // Removing the last key releases the array, but the bucket count survives for the next
  // insertion.
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_TRUE(log.live.empty());
  EXPECT_EQ(map.GetHashTableSize(), 17u);
}

// Growing moves every element into the new buckets: each stays found with
// its value, iteration visits the new buckets in order, and the map goes on
// inserting and removing.
TEST(PtrToPtrMap, GrowingKeepsEveryElement) {
  PtrToPtrMap map(10);
  map.GrowHashTable(7);  // no array yet: only the count changes
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_EQ(map.GetHashTableSize(), 7u);
  for (uintptr_t n = 1; n <= 500; ++n) map[Ptr(n << 4)] = Ptr(n);
  map.GrowHashTable(101);
  EXPECT_EQ(map.GetHashTableSize(), 101u);
  EXPECT_EQ(map.GetCount(), 500);
  for (uintptr_t n = 1; n <= 500; ++n) {
    void* value = nullptr;
    ASSERT_TRUE(map.Lookup(Ptr(n << 4), value)) << n;
    EXPECT_EQ(value, Ptr(n));
  }
  const std::vector<uintptr_t> keys = KeysInOrder(map);
  ASSERT_EQ(keys.size(), 500u);
  // Several keys share a bucket, so neighbours may have equal bucket numbers, but the number must
  // never fall.
  for (size_t i = 1; i < keys.size(); ++i)
    EXPECT_LE((keys[i - 1] >> 4) % 101, (keys[i] >> 4) % 101) << i;
  EXPECT_TRUE(map.RemoveKey(Ptr(250 << 4)));
  map[Ptr(501 << 4)] = Ptr(501);
  void* value = nullptr;
  EXPECT_FALSE(map.Lookup(Ptr(250 << 4), value));
  EXPECT_TRUE(map.Lookup(Ptr(501 << 4), value));
  EXPECT_EQ(map.GetCount(), 500);
}

TEST(PtrToPtrMap, MatchesAModelUnderRandomOperations) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(7);
  constexpr uint32_t kBuckets = 31;
  PtrToPtrMap map(10);
  map.InitHashTable(kBuckets, false);
  std::unordered_map<uintptr_t, uintptr_t> values;
  // One list per bucket, joined in bucket order, predicts the whole iteration.
  std::vector<std::list<uintptr_t>> buckets(kBuckets);  // keys in iteration order
  auto bucket_of = [](uintptr_t key) { return (key >> 4) % kBuckets; };

  for (int step = 0; step < 20000; ++step) {
    // Multiples of 8: pairs of keys share a hash, and buckets collide.
    const uintptr_t key = (random() % 600) * 8 + (random() % 2 ? 0 : 0x7FFF0000);
    switch (random() % 3) {
      case 0: {
        const uintptr_t value = random();
        // This test has to come before the value is stored, because only a new key goes to the
        // front. Overwriting an existing key leaves its place unchanged.
        if (!values.count(key)) buckets[bucket_of(key)].push_front(key);
        values[key] = value;
        map[Ptr(key)] = Ptr(value);
        break;
      }
      case 1: {
        const bool present = values.erase(key) > 0;
        if (present) buckets[bucket_of(key)].remove(key);
        ASSERT_EQ(map.RemoveKey(Ptr(key)), present);
        break;
      }
      default: {
        void* value = nullptr;
        const bool present = values.count(key) > 0;
        ASSERT_EQ(map.Lookup(Ptr(key), value), present);
        if (present) {
          ASSERT_EQ(value, Ptr(values[key]));
        }
      }
    }
    ASSERT_EQ(map.GetCount(), static_cast<int32_t>(values.size()));
    // The full order is compared only now and then to save time, but also whenever the map runs
    // empty, the state in which the bucket array must be gone.
    if (step % 500 == 0 || values.empty()) {
      std::vector<uintptr_t> expected;
      for (const auto& bucket : buckets) expected.insert(expected.end(), bucket.begin(), bucket.end());
      ASSERT_EQ(KeysInOrder(map), expected) << "step " << step;
      ASSERT_EQ(map.HasHashTable(), !values.empty());
    }
  }
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_FALSE(map.HasHashTable());
}

}  // namespace
