/*
 * Tests a map from byte strings to pointers: its iteration order, its reuse of removed entries,
 * where it stores keys and how it tells them apart. Iterated turns a map into a vector in entry
 * order, which the tests compare with a literal list or with a model. The pointers are plain
 * numbers in disguise and are never dereferenced. Tests of memory use put a ContainerAllocationLog
 * beside the map, and whether it is declared before or after the map's first allocation decides
 * what it counts.
 */
#include "base/compact_string_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/base/container_allocation_log.h"

namespace {

void* Ptr(uintptr_t number) { return reinterpret_cast<void*>(number); }

ByteStringView View(const std::string& text) {
  return ByteStringView(text.data(), static_cast<int32_t>(text.size()));
}

using Entries = std::vector<std::pair<std::string, void*>>;

Entries Iterated(const CompactStringMap& map) {
  Entries entries;
  // Position 0 means both an empty map and the end of a walk; GetNextAssoc moves the position on.
  for (int32_t position = map.GetStartPosition(); position;) {
    ByteString key;
    void* value;
    map.GetNextAssoc(position, key, value);
    // The length is passed explicitly because keys may hold zero bytes.
    entries.emplace_back(std::string(reinterpret_cast<const char*>(key.GetPtr()), key.GetLength()),
                         value);
  }
  std::vector<void*> values;
  for (int32_t position = map.GetStartPosition(); position;)
    values.push_back(map.GetNextValue(position));
  EXPECT_EQ(values.size(), entries.size());
  // A size mismatch above does not stop the test, so the loop stays within the shorter vector.
  for (size_t i = 0; i < values.size() && i < entries.size(); ++i)
    EXPECT_EQ(values[i], entries[i].second);
  return entries;
}

TEST(CompactStringMap, RemovedEntryIsSkippedThenReused) {
  CompactStringMap map;
  map.SetAt("A", Ptr(1));
  map.SetAt("B", Ptr(2));
  map.RemoveKey("A");
  EXPECT_EQ(Iterated(map), (Entries{{"B", Ptr(2)}}));
  void* value = nullptr;
  EXPECT_FALSE(map.Lookup("A", value));

  map.SetAt("C", Ptr(3));  // takes the removed first entry
  map.SetAt("D", Ptr(4));  // appended
  map.SetAt("B", Ptr(5));  // an existing key keeps its place
  EXPECT_EQ(Iterated(map), (Entries{{"C", Ptr(3)}, {"B", Ptr(5)}, {"D", Ptr(4)}}));

  map.RemoveKey("C");
  map.RemoveKey("B");
  map.RemoveKey("D");
  EXPECT_EQ(map.GetStartPosition(), 0);
}

TEST(CompactStringMap, TheEmptyKeyIsAKey) {
  CompactStringMap map;
  map.SetAt("", Ptr(1));
  // Twenty more insertions would overwrite the first entry if an empty key were taken for a
  // removed one.
  for (int i = 0; i < 20; ++i) map.SetAt(std::to_string(i).c_str(), Ptr(100 + i));
  void* value = nullptr;
  EXPECT_TRUE(map.Lookup("", value));
  EXPECT_EQ(value, Ptr(1));
  EXPECT_FALSE(map.Lookup("x", value));
  EXPECT_EQ(Iterated(map).front(), (std::pair<std::string, void*>{"", Ptr(1)}));
}

TEST(CompactStringMap, OnlyKeysOfEightBytesOrMoreAllocate) {
  CompactStringMap map;
  map.SetAt("Type", Ptr(1));  // makes the first segment
  // Starts after the first insertion, so the segment made there is neither in sizes nor in live.
  kqtest::ContainerAllocationLog log;
  map.SetAt("Subtype", Ptr(2));
  map.SetAt("", Ptr(3));
  EXPECT_TRUE(log.sizes.empty());
  map.SetAt("BaseFont", Ptr(4));
  // Eight bytes exactly: the key is stored without a terminator.
  EXPECT_EQ(log.sizes, std::vector<size_t>{8});

  void* value = nullptr;
  // Each probe is one byte short of a stored key. "BaseFon" has seven bytes, so it also sets a
  // short key against an allocated one.
  EXPECT_FALSE(map.Lookup("Subtyp", value));
  EXPECT_FALSE(map.Lookup("BaseFon", value));
  EXPECT_TRUE(map.Lookup("Subtype", value));
  EXPECT_EQ(value, Ptr(2));
  map.RemoveKey("BaseFont");
  EXPECT_TRUE(log.live.empty());
}

TEST(CompactStringMap, LongKeysKeepTheirFullLength) {
  std::string key(70000, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>('a' + i % 26);
  const std::string prefix = key.substr(0, 70000 % 65536);  // what 16 bits would keep

  CompactStringMap map;
  map.SetAt(View(key), Ptr(1));
  void* value = nullptr;
  // The prefix has 4464 bytes and equals the start of the key, so a length cut to 16 bits would
  // make the two match.
  EXPECT_FALSE(map.Lookup(View(prefix), value));
  map.SetAt(View(prefix), Ptr(2));
  EXPECT_TRUE(map.Lookup(View(key), value));
  EXPECT_EQ(value, Ptr(1));
  EXPECT_EQ(Iterated(map), (Entries{{key, Ptr(1)}, {prefix, Ptr(2)}}));
}

TEST(CompactStringMap, MatchesAModelUnderRandomOperations) {
  std::mt19937 random(5);
  // The pool has keys just below and at the eight-byte limit, one made of zero bytes, and lengths
  // that need more than 8 or 16 bits. 65536 cut to 16 bits would be 0, the length of the empty
  // key.
  std::vector<std::string> pool = {"", "a", "Length", "Subtype", std::string("\0\0", 2),
                                   "BaseFont", "12345678", "1234567"};
  for (int i = 0; i < 60; ++i) pool.push_back("K" + std::to_string(i * 7919));
  for (int i = 0; i < 4; ++i) pool.push_back(std::string(300 + i, static_cast<char>('p' + i)));
  pool.push_back(std::string(65536, 'L'));
  pool.push_back(std::string(65537, 'L'));

  // Entries in index order; a removed entry is empty.
  std::vector<std::optional<std::pair<std::string, void*>>> model;
  auto find = [&model](const std::string& key) {
    for (auto& entry : model)
      if (entry && entry->first == key) return &entry;
    // The cast gives both returns the same type, which the lambda's deduced return type requires.
    return static_cast<std::optional<std::pair<std::string, void*>>*>(nullptr);
  };

  kqtest::ContainerAllocationLog log;
  {
    CompactStringMap map;
    for (int step = 0; step < 6000; ++step) {
      const std::string& key = pool[random() % pool.size()];
      void* const value = Ptr(random());
      switch (random() % 4) {
        case 0:
        case 1: {
          map.SetAt(View(key), value);
          if (auto* entry = find(key)) {
            (*entry)->second = value;
            break;
          }
          // A new key takes the removed entry with the lowest index and is appended only when
          // there is none, as the map is expected to do.
          auto removed = std::find(model.begin(), model.end(), std::nullopt);
          if (removed != model.end())
            *removed = std::make_pair(key, value);
          else
            model.emplace_back(std::make_pair(key, value));
          break;
        }
        case 2:
          map.RemoveKey(View(key));
          // The emptied entry stays in the vector, so later entries keep their index.
          if (auto* entry = find(key)) entry->reset();
          break;
        default: {
          void* found = nullptr;
          auto* entry = find(key);
          ASSERT_EQ(map.Lookup(View(key), found), entry != nullptr);
          if (entry) {
            ASSERT_EQ(found, (*entry)->second);
          }
        }
      }
      if (step % 300 == 0) {
        Entries expected;
        for (const auto& entry : model)
          if (entry) expected.push_back(*entry);
        ASSERT_EQ(Iterated(map), expected) << "step " << step;
      }
    }
    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), 0);
    // The log began before the map existed, so this covers segments as well as long keys.
    EXPECT_TRUE(log.live.empty());
    // A key of 20 bytes needs its own block, which the destructor must free along with the segment
    // before the check after this scope.
    map.AddValue("LeftForTheDestructor", Ptr(1));
  }
  EXPECT_TRUE(log.live.empty());
}

}  // namespace
