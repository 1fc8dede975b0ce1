/*
 * Exercises a doubly linked list of pointers: where insertions land, how the head and tail are
 * kept, and how nodes are allocated in blocks. Items() turns a list into numbers and checks both
 * link directions and the count on the way, so each comparison also verifies the structure.
 */
#include "base/ptr_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/base/container_allocation_log.h"

namespace {

// The numbers stand in for pointers and are never dereferenced.
void* Item(uintptr_t number) { return reinterpret_cast<void*>(number); }

// The list read forwards, checked against the backward links.
std::vector<uintptr_t> Items(const PtrList& list) {
  std::vector<uintptr_t> forwards;
  for (PtrList::Node* node = list.GetHeadPosition(); node; node = node->next)
    forwards.push_back(reinterpret_cast<uintptr_t>(node->data));
  std::vector<uintptr_t> backwards;
  // Inserting at the front undoes the backward walk, so a correct list gives two equal vectors.
  for (PtrList::Node* node = list.GetTailPosition(); node; node = node->prev)
    backwards.insert(backwards.begin(), reinterpret_cast<uintptr_t>(node->data));
  EXPECT_EQ(forwards, backwards);
  EXPECT_EQ(static_cast<int32_t>(forwards.size()), list.GetCount());
  return forwards;
}

TEST(PtrList, InsertionOrder) {
  PtrList list(4);
  PtrList::Node* two = list.AddTail(Item(2));
  list.AddHead(Item(1));
  PtrList::Node* four = list.AddTail(Item(4));
  list.InsertAfter(two, Item(3));
  EXPECT_EQ(Items(list), (std::vector<uintptr_t>{1, 2, 3, 4}));

  PtrList::Node* five = list.InsertAfter(four, Item(5));  // after the tail
  EXPECT_EQ(list.GetTailPosition(), five);
  list.AddTail(Item(6));
  list.InsertAfter(nullptr, Item(7));  // no position: appends
  EXPECT_EQ(Items(list), (std::vector<uintptr_t>{1, 2, 3, 4, 5, 6, 7}));
}

// The first node has to become head and tail at once, whichever call adds it.
TEST(PtrList, FirstNodesIntoAnEmptyList) {
  PtrList by_head(2), by_insert(2);
  by_head.AddHead(Item(1));
  by_insert.InsertAfter(nullptr, Item(1));
  for (PtrList* list : {&by_head, &by_insert}) {
    EXPECT_EQ(list->GetHeadPosition(), list->GetTailPosition());
    EXPECT_EQ(Items(*list), std::vector<uintptr_t>{1});
  }
}

TEST(PtrList, NodesComeFromPooledBlocks) {
  kqtest::ContainerAllocationLog log;
  PtrList list(128);
  std::vector<uintptr_t> expected;
  // With 128 nodes to a block, item 129 is the first that needs a second block, hence two
  // allocations.
  for (uintptr_t i = 1; i <= 129; ++i) {
    list.AddTail(Item(i));
    expected.push_back(i);
  }
  EXPECT_EQ(log.sizes.size(), 2u);
  EXPECT_EQ(Items(list), expected);

  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_TRUE(log.live.empty());
  list.AddHead(Item(1));  // the list stays usable; its destructor frees the block
  EXPECT_EQ(Items(list), std::vector<uintptr_t>{1});
}

}  // namespace
