// The decoder's containers, in blocks of its allocator: a growable pointer
// list and an index of segments by number.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"

template <typename Item>
struct Jbig2PtrList {
  Jbig2Allocator* allocator = nullptr;
  uint32_t capacity = 0;
  Item** items = nullptr;
  uint32_t count = 0;

  // Grows geometrically; false (nothing added) when out of memory.
  bool Append(Item* item) {
    if (count == capacity) {
      const uint32_t grown = capacity < 8 ? 8 : capacity * 2;
      void* block = allocator->Realloc(items, size_t(grown) * sizeof(Item*));
      if (!block) return false;
      items = static_cast<Item**>(block);
      capacity = grown;
    }
    items[count++] = item;
    return true;
  }
  void FreeBlock() {
    allocator->Free(items);
    items = nullptr;
    capacity = count = 0;
  }
};

struct Jbig2Segment;

// Open addressing over segment numbers; the first segment added under a
// number keeps it.
struct Jbig2SegmentIndex {
  Jbig2Allocator* allocator = nullptr;
  uint32_t capacity = 0;  // a power of two, or 0
  uint32_t count = 0;
  Jbig2Segment** slots = nullptr;

  Jbig2Segment* Find(uint32_t number) const;
  bool Add(Jbig2Segment* segment);
  void FreeBlock();

 private:
  bool Grow();
  uint32_t Slot(uint32_t number) const;
  // Taken anew with each block, so that a stream cannot choose numbers
  // that share one probe run.
  uint32_t seed_ = 0;
};
