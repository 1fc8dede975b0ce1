/*
 * Checks a hash map from byte strings to pointers in three ways: fixed hashes with the iteration
 * order they lead to, the memory held while keys come and go, and random operations compared with
 * a model made of standard containers. KeysInOrder walks the map for the order checks, and View
 * passes std::string keys with their length, so a NUL inside a key counts. The order checks rely
 * on the map having 17 buckets when it is constructed with 10.
 */
#include "base/string_to_ptr_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/base/container_allocation_log.h"

namespace {

void* Ptr(uintptr_t number) { return reinterpret_cast<void*>(number); }

ByteStringView View(const std::string& text) {
  return ByteStringView(text.data(), static_cast<int32_t>(text.size()));
}

std::string Text(const ByteString& text) {
  return std::string(reinterpret_cast<const char*>(text.GetPtr()), text.GetLength());
}

// GetNextAssoc fills in the pair at the position and moves it on; the position turns zero after
// the last pair. An empty map returns before the walk, because the start position itself is
// nonzero.
std::vector<std::string> KeysInOrder(const StringToPtrMap& map) {
  std::vector<std::string> keys;
  if (map.GetCount() == 0) return keys;
  MapPosition position = kMapStartPosition;
  while (position) {
    ByteString key;
    void* value;
    map.GetNextAssoc(position, key, value);
    keys.push_back(Text(key));
  }
  return keys;
}

TEST(StringToPtrMap, HashAndBucketOrder) {
  EXPECT_EQ(StringToPtrMap::HashKey("ab"), 3299u);  // 97 × 33 + 98
  EXPECT_EQ(StringToPtrMap::HashKey(""), 0u);
  EXPECT_EQ(StringToPtrMap::HashKey("\xff"), 255u);  // bytes count unsigned

  // "ab" lands in bucket 1 (3299 mod 17): after the empty key of bucket 0 and
  // before "c" (99, bucket 14), whatever the insertion order.
  StringToPtrMap map(10);
  map["c"] = Ptr(3);
  map["ab"] = Ptr(2);
  map[""] = Ptr(1);
  map["b"] = Ptr(4);  // 98 mod 17 = 13
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"", "ab", "b", "c"}));
}

TEST(StringToPtrMap, BucketArrayLivesWhileTheMapHoldsKeys) {
  kqtest::ContainerAllocationLog log;
  StringToPtrMap map(10);
  EXPECT_FALSE(map.HasHashTable());
  map["Font"] = Ptr(1);
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_EQ(log.sizes.front(), 17 * sizeof(void*));
  ByteString key("a longer key whose block the map copies");
  map[key] = Ptr(2);
  // Emptying the caller's string first shows that the entry keeps its characters by itself.
  key.Empty();
  void* value = nullptr;
  EXPECT_TRUE(map.Lookup("a longer key whose block the map copies", value));
  EXPECT_EQ(value, Ptr(2));

  EXPECT_TRUE(map.RemoveKey("Font"));
  EXPECT_FALSE(map.RemoveKey("Font"));
  EXPECT_TRUE(map.RemoveKey("a longer key whose block the map copies"));
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_TRUE(log.live.empty());  // keys, nodes and buckets all released
}

TEST(StringToPtrMap, MatchesAModelUnderRandomOperations) {
  std::mt19937 random(11);
  std::vector<std::string> pool = {"", "a", std::string("a\0b", 3), "ab", "ba", "Type"};
  for (int i = 0; i < 150; ++i) pool.push_back("key" + std::to_string(i));
  // Lengths run from 200 to 200 + 7 × 997 = 7179 bytes.
  for (int i = 0; i < 8; ++i) pool.push_back(std::string(200 + i * 997, static_cast<char>('A' + i)));

  constexpr uint32_t kBuckets = 17;
  StringToPtrMap map(10);
  std::unordered_map<std::string, uintptr_t> values;
  std::vector<std::list<std::string>> buckets(kBuckets);  // keys in iteration order
  auto bucket_of = [](const std::string& key) {
    uint32_t hash = 0;
    for (unsigned char byte : key) hash = hash * 33 + byte;
    return hash % kBuckets;
  };

  for (int step = 0; step < 20000; ++step) {
    const std::string& key = pool[random() % pool.size()];
    switch (random() % 3) {
      case 0: {
        const uintptr_t value = random();
        // The model puts a new key at the front of its bucket and leaves an overwritten key where
        // it is. The test for presence has to come before values[key], which would insert the key.
        if (!values.count(key)) buckets[bucket_of(key)].push_front(key);
        values[key] = value;
        map[View(key)] = Ptr(value);
        break;
      }
      case 1: {
        const bool present = values.erase(key) > 0;
        if (present) buckets[bucket_of(key)].remove(key);
        ASSERT_EQ(map.RemoveKey(View(key)), present);
        break;
      }
      default: {
        void* value = nullptr;
        const bool present = values.count(key) > 0;
        ASSERT_EQ(map.Lookup(View(key), value), present);
        if (present) {
          ASSERT_EQ(value, Ptr(values[key]));
        }
      }
    }
    ASSERT_EQ(map.GetCount(), static_cast<int32_t>(values.size()));
    // The count is compared after each step, the full order at steps 0, 500 and so on up to 19500.
    if (step % 500 == 0) {
      std::vector<std::string> expected;
      for (const auto& bucket : buckets) expected.insert(expected.end(), bucket.begin(), bucket.end());
      ASSERT_EQ(KeysInOrder(map), expected) << "step " << step;
    }
  }
}

}  // namespace
