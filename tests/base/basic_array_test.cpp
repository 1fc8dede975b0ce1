/*
 * Checks a growable array of fixed-size units kept as raw bytes: how its capacity grows, that
 * units entering it are zero, and how insertion and removal treat odd ranges. PtrArray and
 * ByteStringArray then cover access by index and the release of owned strings. The allocation log
 * is created before the containers it observes, and its list of request sizes is cleared just
 * before a step whose requests matter. Sizes that cannot be represented must end the process.
 */
#include "base/basic_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_string_array.h"
#include "tests/base/container_allocation_log.h"

namespace {

bool AllZero(const BasicArray& array, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i)
    for (int32_t b = 0; b < array.GetUnitSize(); ++b)
      if (array.GetUnitAt(i)[b] != 0) return false;
  return true;
}

// Covers the units in use, not the spare capacity. The cast comes first so that the product is
// computed in size_t.
void FillUnits(BasicArray& array, uint8_t value) {
  std::memset(array.GetData(), value, static_cast<size_t>(array.GetSize()) * array.GetUnitSize());
}

TEST(BasicArray, GrowthFollowsTheStepRule) {
  struct Case {
    const char* name;
    int32_t initial;
    int32_t grown;
    int32_t expected_capacity;
  };
  // The step is size / 8, held between 4 and 1024: 10 / 8 = 1 becomes 4, giving 14; 100 / 8 = 12
  // gives 112; 10000 / 8 = 1250 becomes 1024, giving 11024. From 10, one step reaches 14, short of
  // 40, so the capacity becomes 40.
  const Case cases[] = {
      {"step clamped up to 4", 10, 11, 14},
      {"step of size / 8", 100, 101, 112},
      {"step clamped down to 1024", 10000, 10001, 11024},
      {"a need beyond one step is met exactly", 10, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasicArray array(4);
    array.SetSize(c.initial);
    EXPECT_EQ(array.GetCapacity(), c.initial);  // a first allocation is exact
    FillUnits(array, 0xAB);
    array.SetSize(c.grown);
    EXPECT_EQ(array.GetSize(), c.grown);
    EXPECT_EQ(array.GetCapacity(), c.expected_capacity);
    EXPECT_TRUE(AllZero(array, c.initial, c.grown));
  }
}

TEST(BasicArray, UnitsThatReenterAreZeroAndSizeZeroFrees) {
  kqtest::ContainerAllocationLog log;
  BasicArray array(8);
  array.SetSize(6);
  FillUnits(array, 0xFF);
  array.SetSize(2);  // shrinking keeps the block
  EXPECT_EQ(array.GetCapacity(), 6);
  // Units 2 to 4 still hold 0xFF from before the shrink, so growing within the block has to clear
  // them.
  array.SetSize(5);
  EXPECT_TRUE(AllZero(array, 2, 5));

  array.SetSize(0);
  EXPECT_EQ(array.GetData(), nullptr);
  EXPECT_TRUE(log.live.empty());
  log.sizes.clear();
  array.SetSize(3);
  EXPECT_EQ(log.sizes, std::vector<size_t>{24});  // exactly three units
  EXPECT_TRUE(AllZero(array, 0, 3));
}

TEST(BasicArray, ExplicitGrowStepIsKept) {
  BasicArray array(2);
  array.SetSize(1, 100);
  array.SetSize(2);
  EXPECT_EQ(array.GetCapacity(), 101);
  // The first request took 1 unit, the next 1 + 100 = 101. A step of -1 keeps the earlier one: 101
  // + 100 = 201.
  array.SetSize(102, -1);
  EXPECT_EQ(array.GetCapacity(), 201);
}

TEST(BasicArray, InsertSpaceAt) {
  struct Case {
    const char* name;
    int32_t size;
    int32_t index;
    int32_t count;
    std::vector<uint32_t> expected;  // units were 1, 2, 3, ...
  };
  // Index 7 with count 2 in a 3-unit array gives size 9: units 3 to 6 are a zero gap before the
  // two new ones.
  const Case cases[] = {
      {"past the end grows to index + count", 3, 7, 2, {1, 2, 3, 0, 0, 0, 0, 0, 0}},
      {"inside moves the tail up", 4, 1, 2, {1, 0, 0, 2, 3, 4}},
      {"at the front", 2, 0, 1, {0, 1, 2}},
      {"at the end", 2, 2, 2, {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasicArray array(4);
    array.SetSize(c.size);
    auto* units = reinterpret_cast<uint32_t*>(array.GetData());
    for (int32_t i = 0; i < c.size; ++i) units[i] = i + 1;
    uint8_t* first = array.InsertSpaceAt(c.index, c.count);
    EXPECT_EQ(first, array.GetUnitAt(c.index));
    // The insertion may have moved the block, so the pointer is fetched again.
    units = reinterpret_cast<uint32_t*>(array.GetData());
    EXPECT_EQ(std::vector<uint32_t>(units, units + array.GetSize()), c.expected);
  }
}

TEST(BasicArray, RemoveAtClampsToTheArray) {
  struct Case {
    const char* name;
    int32_t index;
    int32_t count;
    std::vector<uint32_t> expected;
  };
  // The range from index to index + count is cut to the array: -2 with count 3 covers -2, -1 and
  // 0, so one unit goes.
  const Case cases[] = {
      {"inside", 1, 2, {1, 4, 5}},
      {"count past the end", 3, 10, {1, 2, 3}},
      {"negative index", -2, 3, {2, 3, 4, 5}},
      {"index past the end", 5, 1, {1, 2, 3, 4, 5}},
      {"negative count", 1, -1, {1, 2, 3, 4, 5}},
      {"everything", 0, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasicArray array(4);
    array.SetSize(5);
    auto* units = reinterpret_cast<uint32_t*>(array.GetData());
    for (int32_t i = 0; i < 5; ++i) units[i] = i + 1;
    array.RemoveAt(c.index, c.count);
    EXPECT_EQ(std::vector<uint32_t>(units, units + array.GetSize()), c.expected);
  }
}

TEST(BasicArray, PtrArraySetAtGrow) {
  PtrArray array;
  int a = 0, b = 0;
  array.SetAtGrow(3, &a);
  EXPECT_EQ(array.GetSize(), 4);
  EXPECT_EQ(array.GetAt(0), nullptr);
  EXPECT_EQ(array.GetAt(3), &a);
  array.SetAtGrow(1, &b);
  EXPECT_EQ(array.GetSize(), 4);
  EXPECT_EQ(array.GetAt(1), &b);
  EXPECT_EQ(array.GetAt(4), nullptr);
  EXPECT_EQ(array.GetAt(-1), nullptr);
}

TEST(BasicArray, ByteStringArrayReleasesItsStrings) {
  kqtest::ContainerAllocationLog log;
  {
    ByteStringArray array;
    for (int i = 0; i < 40; ++i) array.Add(ByteString("name ") + std::to_string(i).c_str());
    ByteString shared("kept elsewhere");
    array.Add(shared);
    ASSERT_EQ(array.GetSize(), 41);
    EXPECT_EQ(array.GetAt(7), "name 7");
    EXPECT_EQ(array.GetAt(40).GetPtr(), shared.GetPtr());  // a copy shares the block

    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(shared, "kept elsewhere");
    EXPECT_EQ(log.live.size(), 1u);  // only the block of `shared`

    // Left in place so that the destructor, not RemoveAll, has to release it.
    array.Add(ByteString("left for the destructor"));
  }
  EXPECT_TRUE(log.live.empty());
}

TEST(BasicArray, HostileSizesEndTheProgram) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"SetSize of INT32_MAX 8-byte units",
       [] {
         BasicArray array(8);
         array.SetSize(INT32_MAX);
       }},
      {"growth step past 32 bits",
       [] {
         BasicArray array(8);
         array.SetSize(1, INT32_MAX);
         // The first allocation is exact, so the huge step takes effect here: 1 + INT32_MAX units.
         array.SetSize(2);
       }},
      {"InsertSpaceAt past INT32_MAX units",
       [] {
         BasicArray array(1);
         array.SetSize(10);
         // Units 5 to 9 have to move up, so the new size would be 10 + INT32_MAX - 5, which is 5
         // past INT32_MAX.
         array.InsertSpaceAt(5, INT32_MAX - 5);
       }},
      {"negative size", [] { BasicArray(4).SetSize(-1); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(run(), "Out of memory: container size outside 32 bits|negative array");
  }
}

}  // namespace
