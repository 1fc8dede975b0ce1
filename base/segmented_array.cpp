/*
 * Stores fixed-size units in segments that are reached through a tree of index blocks with
 * index_size_ slots each. Add allocates a segment when the last one is full, and AddSegment hangs
 * it into the tree, putting a new root on top when no slot is left; existing segments stay where
 * they are. GetAt descends by dividing the segment number, while Iterate and RemoveAll walk the
 * tree recursively. index_levels_ tells what root_ points to, so the two must change together.
 */
#include "base/segmented_array.h"

#include <cassert>
#include <cstring>

#include "base/container_size.h"

SegmentedArray::SegmentedArray(int32_t unit_size, uint16_t units_per_segment,
                               uint8_t index_size) {
  SetUnitSize(unit_size, units_per_segment, index_size);
}

SegmentedArray::~SegmentedArray() { RemoveAll(); }

bool SegmentedArray::SetUnitSize(int32_t unit_size, uint16_t units_per_segment,
                                 uint8_t index_size) {
  if (unit_count_ != 0) return false;
  // A tree needs at least two slots per index block to grow.
  assert(unit_size > 0 && units_per_segment > 0 && index_size > 1);
  unit_size_ = unit_size;
  units_per_segment_ = units_per_segment;
  index_size_ = index_size;
  return true;
}

uint64_t SegmentedArray::SegmentsUnder(int levels) const {
  uint64_t segments = 1;
  for (int level = 0; level < levels; ++level) segments *= index_size_;
  return segments;
}

void** SegmentedArray::NewIndexBlock() const {
  const size_t bytes = sizeof(void*) * index_size_;
  void** block = static_cast<void**>(MemAllocOrDie(bytes));
  std::memset(block, 0, bytes);
  return block;
}

void** SegmentedArray::GetSegmentIndex(int32_t segment) const {
  void** block = static_cast<void**>(root_);
  // The number of segments under each slot of the top block; the tree must have at least one
  // level. With index_size_ 4 and 2 levels, segment 6 goes through slot 6 / 4 = 1, and the caller
  // then takes slot 6 % 4 = 2 of the block returned.
  uint64_t divisor = SegmentsUnder(index_levels_ - 1);
  for (int level = index_levels_; level > 1; --level) {
    block = static_cast<void**>(block[segment / divisor]);
    segment = static_cast<int32_t>(segment % divisor);
    divisor /= index_size_;
  }
  return block;
}

void* SegmentedArray::Add() {
  CheckedSize(int64_t{unit_count_} + 1);
  if (unit_count_ % units_per_segment_ != 0) {
    // The count goes up first, because GetAt refuses an index that is not below it.
    ++unit_count_;
    return GetAt(unit_count_ - 1);
  }
  void* segment = MemAllocOrDie(CheckedSize(units_per_segment_, unit_size_));
  // AddSegment works out the segment's number from unit_count_, so the count must not be raised
  // yet.
  AddSegment(segment);
  ++unit_count_;
  return segment;
}

void SegmentedArray::AddSegment(void* segment) {
  if (!root_) {
    root_ = segment;
    return;
  }
  // The second segment: the first, until now the root itself, moves to slot 0 of a new index
  // block.
  if (index_levels_ == 0) {
    void** block = NewIndexBlock();
    block[0] = root_;
    block[1] = segment;
    root_ = block;
    index_levels_ = 1;
    return;
  }
  int32_t number = unit_count_ / units_per_segment_;
  // Such a number falls in a lowest index block that an earlier segment has already brought into
  // being.
  if (number % index_size_ != 0) {
    GetSegmentIndex(number)[number % index_size_] = segment;
    return;
  }
  // Every slot is taken, so the whole tree moves under slot 0 of a new root. With 10 units per
  // segment and index_size_ 4, a one-level tree is full at 40 units.
  if (static_cast<uint64_t>(unit_count_) == units_per_segment_ * SegmentsUnder(index_levels_)) {
    void** block = NewIndexBlock();
    block[0] = root_;
    root_ = block;
    ++index_levels_;
  }
  void** block = static_cast<void**>(root_);
  uint64_t divisor = SegmentsUnder(index_levels_ - 1);
  for (int level = index_levels_; level > 1; --level) {
    void*& child = block[number / divisor];
    // Index blocks are made when the first segment below them arrives; the zeroed slots of
    // NewIndexBlock mark those still to be made.
    if (!child) child = NewIndexBlock();
    block = static_cast<void**>(child);
    number = static_cast<int32_t>(number % divisor);
    divisor /= index_size_;
  }
  block[number % index_size_] = segment;
}

void* SegmentedArray::GetAt(int32_t index) const {
  if (index < 0 || index >= unit_count_) return nullptr;
  uint8_t* segment;
  if (index_levels_ == 0) {
    segment = static_cast<uint8_t*>(root_);
  } else {
    // With 10 units per segment, index 25 is unit 5 of segment 2.
    const int32_t number = index / units_per_segment_;
    segment = static_cast<uint8_t*>(GetSegmentIndex(number)[number % index_size_]);
  }
  return segment + static_cast<int64_t>(index % units_per_segment_) * unit_size_;
}

void* SegmentedArray::VisitBlock(void* block, int level, int32_t& remaining,
                                 UnitVisitor visitor, void* parameter) const {
  if (level == 0) {
    uint8_t* unit = static_cast<uint8_t*>(block);
    // The last segment may be partly filled; `remaining`, shared by the whole recursion, ends the
    // walk at the last unit in use.
    for (int i = 0; i < units_per_segment_ && remaining > 0; ++i, unit += unit_size_) {
      --remaining;
      if (!visitor(parameter, unit)) return unit;
    }
    return nullptr;
  }
  void** slots = static_cast<void**>(block);
  for (int slot = 0; slot < index_size_ && remaining > 0; ++slot) {
    if (!slots[slot]) continue;
    if (void* found = VisitBlock(slots[slot], level - 1, remaining, visitor, parameter))
      return found;
  }
  return nullptr;
}

void* SegmentedArray::Iterate(UnitVisitor visitor, void* parameter) const {
  if (!root_) return nullptr;
  int32_t remaining = unit_count_;
  return VisitBlock(root_, index_levels_, remaining, visitor, parameter);
}

void SegmentedArray::FreeBlock(void* block, int level) {
  if (level > 0) {
    void** slots = static_cast<void**>(block);
    for (int slot = 0; slot < index_size_; ++slot)
      if (slots[slot]) FreeBlock(slots[slot], level - 1);
  }
  // Freed after its children, since its slots hold their addresses.
  MemFree(block);
}

void SegmentedArray::RemoveAll() {
  if (root_) FreeBlock(root_, index_levels_);
  root_ = nullptr;
  index_levels_ = 0;
  unit_count_ = 0;
}
