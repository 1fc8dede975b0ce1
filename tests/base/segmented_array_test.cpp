/*
 * Tests an array that stores fixed-size units in segments reached through a tree of index blocks.
 * It checks that a unit's address stays valid as the array grows, that GetAt and Iterate agree
 * with the order of Add, and that the tree deepens exactly when it is full.
 */
#include "base/segmented_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/base/container_allocation_log.h"

namespace {

// Twelve bytes, so that a wrong unit stride shows as a wrong value.
struct Unit {
  uint32_t value;
  uint32_t index;
  uint32_t check;
};

struct Walk {
  std::vector<void*> visited;
  // A value of 0 lets the walk run to the end, since the count is at least 1 when it is compared.
  size_t stop_after;  // the visitor returns false on this visit (1-based)
};

bool RecordVisit(void* parameter, void* unit) {
  auto* walk = static_cast<Walk*>(parameter);
  walk->visited.push_back(unit);
  return walk->visited.size() != walk->stop_after;
}

TEST(SegmentedArray, UnitsStayPutAndAreVisitedInOrder) {
  struct Shape {
    uint16_t units_per_segment;
    uint8_t index_size;
  };
  // One unit per segment with two-way index blocks makes the deepest tree, and three units per
  // segment means a position cannot be split by shifts alone.
  const Shape shapes[] = {{8, 8}, {1, 2}, {3, 2}};
  constexpr int kUnits = 3000;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << "shape " << shape.units_per_segment << ", "
                                    << int{shape.index_size});
    kqtest::ContainerAllocationLog log;
    {
      SegmentedArray array(sizeof(Unit), shape.units_per_segment, shape.index_size);
      std::vector<Unit*> addresses;
      for (int i = 0; i < kUnits; ++i) {
        auto* unit = static_cast<Unit*>(array.Add());
        *unit = {0x9E3779B9u * (i + 1), static_cast<uint32_t>(i), ~static_cast<uint32_t>(i)};
        addresses.push_back(unit);
      }
      ASSERT_EQ(array.GetSize(), kUnits);
      // The check waits until all units are added, so growth that moved or overwrote an early unit
      // would show here.
      for (int i = 0; i < kUnits; ++i) {
        const Unit& unit = *addresses[i];
        ASSERT_EQ(unit.value, 0x9E3779B9u * (i + 1)) << i;
        ASSERT_EQ(unit.index, static_cast<uint32_t>(i));
        ASSERT_EQ(unit.check, ~static_cast<uint32_t>(i));
        ASSERT_EQ(array.GetAt(i), addresses[i]) << i;
      }
      EXPECT_EQ(array.GetAt(kUnits), nullptr);
      EXPECT_EQ(array.GetAt(-1), nullptr);

      Walk full{{}, 0};
      EXPECT_EQ(array.Iterate(RecordVisit, &full), nullptr);
      EXPECT_EQ(full.visited, std::vector<void*>(addresses.begin(), addresses.end()));

      Walk early{{}, 1234};
      // Iterate returns the unit on which the visitor stopped; visit 1234 is index 1233. A walk
      // that is never stopped returns null.
      EXPECT_EQ(array.Iterate(RecordVisit, &early), addresses[1233]);
      EXPECT_EQ(early.visited.size(), 1234u);

      array.RemoveAll();
      EXPECT_EQ(array.GetSize(), 0);
      EXPECT_TRUE(log.live.empty());
      EXPECT_EQ(array.GetAt(0), nullptr);
      array.Add();  // usable again; the destructor frees it
    }
    EXPECT_TRUE(log.live.empty());
  }
}

TEST(SegmentedArray, IndexLevelsGrowWhenTheTreeIsFull) {
  SegmentedArray array(4, 8, 8);
  for (int count = 1; count <= 600; ++count) {
    array.Add();
    // A segment holds 8 units, and each index level multiplies the capacity by 8, giving 64 and
    // then 512. Unit 513 therefore needs a third level.
    const int expected = count <= 8 ? 0 : count <= 64 ? 1 : count <= 512 ? 2 : 3;
    ASSERT_EQ(array.GetIndexLevels(), expected) << "after unit " << count;
  }
}

TEST(SegmentedArray, EmptyArray) {
  SegmentedArray array(4, 8, 8);
  Walk walk{{}, 0};
  EXPECT_EQ(array.Iterate(RecordVisit, &walk), nullptr);
  EXPECT_TRUE(walk.visited.empty());
  EXPECT_EQ(array.GetAt(0), nullptr);
  EXPECT_TRUE(array.SetUnitSize(16, 4, 2));
  array.Add();
  EXPECT_FALSE(array.SetUnitSize(8, 4, 2));  // refused while it holds units
}

}  // namespace
