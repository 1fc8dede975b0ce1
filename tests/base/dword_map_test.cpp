/*
 * Tests a map between 32-bit numbers that keeps its keys in ascending unsigned order. Iterated
 * lists the pairs in the map's own order, which is compared with a literal list and, after random
 * insertions, with a std::map.
 */
#include "base/dword_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

Pairs Iterated(const DWordMap& map) {
  Pairs pairs;
  // Position 0 is the end, and what an empty map starts with.
  for (int32_t position = map.GetStartPosition(); position;) {
    uint32_t key = 0, value = 0;
    map.GetNextAssoc(position, key, value);
    pairs.emplace_back(key, value);
  }
  return pairs;
}

TEST(DWordMap, KeysStayInUnsignedOrder) {
  DWordMap map;
  EXPECT_EQ(map.GetStartPosition(), 0);
  map.SetAt(5, 50);
  map.SetAt(3, 30);
  EXPECT_EQ(Iterated(map), (Pairs{{3, 30}, {5, 50}}));
  map.SetAt(0x90000000, 9);  // above every key as unsigned: appended
  map.SetAt(4, 40);
  map.SetAt(5, 55);  // replaces
  EXPECT_EQ(Iterated(map), (Pairs{{3, 30}, {4, 40}, {5, 55}, {0x90000000, 9}}));

  uint32_t value = 0;
  EXPECT_TRUE(map.Lookup(0x90000000, value));
  EXPECT_EQ(value, 9u);
  // The absent keys fall between two stored ones and below the smallest.
  EXPECT_FALSE(map.Lookup(0x10000000, value));
  EXPECT_FALSE(map.Lookup(2, value));
}

TEST(DWordMap, MatchesStdMap) {
  std::mt19937 random(3);
  DWordMap map;
  map.EstimateSize(64, 0);
  std::map<uint32_t, uint32_t> model;
  for (int step = 0; step < 3000; ++step) {
    // Small keys collide often; full-range keys exercise unsigned order.
    const uint32_t key = random() % 2 ? static_cast<uint32_t>(random() % 200) : random();
    const uint32_t value = random();
    map.SetAt(key, value);
    model[key] = value;
    uint32_t found = 0;
    // Half the probes are the key just stored and must be found; the others may be missing.
    const uint32_t probe = random() % 2 ? key : static_cast<uint32_t>(random() % 200);
    // Uses count because model[probe] would insert a missing key.
    ASSERT_EQ(map.Lookup(probe, found), model.count(probe) > 0);
    if (model.count(probe)) {
      ASSERT_EQ(found, model[probe]);
    }
  }
  // std::map iterates in ascending order without duplicates, so this checks order and uniqueness
  // too.
  EXPECT_EQ(Iterated(map), Pairs(model.begin(), model.end()));
}

}  // namespace
