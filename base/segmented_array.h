// Array of fixed-size units kept in segments under an index tree: units
// never move, so their addresses stay valid until RemoveAll.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class SegmentedArray : public ManagedObject {
 public:
  // Called for each unit in order; returning false stops the walk.
  using UnitVisitor = bool (*)(void* parameter, void* unit);

  SegmentedArray(int32_t unit_size, uint16_t units_per_segment, uint8_t index_size);
  ~SegmentedArray();
  SegmentedArray(const SegmentedArray&) = delete;
  SegmentedArray& operator=(const SegmentedArray&) = delete;

  // Changes the shape; refused (false) while the array holds units.
  bool SetUnitSize(int32_t unit_size, uint16_t units_per_segment, uint8_t index_size);
  // Address of a new unit at the end; its contents are unset.
  void* Add();
  // Address of unit `index`; null outside the array.
  void* GetAt(int32_t index) const;
  // The first unit for which `visitor` returns false, or null.
  void* Iterate(UnitVisitor visitor, void* parameter) const;
  void RemoveAll();

  int32_t GetSize() const { return unit_count_; }
  int GetIndexLevels() const { return index_levels_; }

 private:
  void** GetSegmentIndex(int32_t segment) const;
  void AddSegment(void* segment);
  void* VisitBlock(void* block, int level, int32_t& remaining, UnitVisitor visitor,
                   void* parameter) const;
  void FreeBlock(void* block, int level);
  // Segments that a full tree of `levels` index levels holds.
  uint64_t SegmentsUnder(int levels) const;
  void** NewIndexBlock() const;

  int32_t unit_size_;
  uint16_t units_per_segment_;
  uint8_t index_size_;
  uint8_t index_levels_ = 0;
  int32_t unit_count_ = 0;
  void* root_ = nullptr;  // the only segment with 0 levels, else the top index block
};
