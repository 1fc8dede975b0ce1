#include "codec/jbig2/jbig2_containers.h"

#include <cstring>

#include "codec/jbig2/jbig2_segment.h"

namespace {

uint32_t Slot(uint32_t number, uint32_t capacity) {
  return (number * 2654435761u) & (capacity - 1);
}

}  // namespace

Jbig2Segment* Jbig2SegmentIndex::Find(uint32_t number) const {
  if (capacity == 0) return nullptr;
  for (uint32_t i = Slot(number, capacity);; i = (i + 1) & (capacity - 1)) {
    if (!slots[i]) return nullptr;
    if (slots[i]->number == number) return slots[i];
  }
}

bool Jbig2SegmentIndex::Grow() {
  const uint32_t grown = capacity ? capacity * 2 : 16;
  Jbig2Segment** old_slots = slots;
  const uint32_t old_capacity = capacity;
  slots = static_cast<Jbig2Segment**>(allocator->Alloc(size_t(grown) * sizeof(Jbig2Segment*)));
  if (!slots) {
    slots = old_slots;
    return false;
  }
  std::memset(slots, 0, size_t(grown) * sizeof(Jbig2Segment*));
  capacity = grown;
  count = 0;
  for (uint32_t i = 0; i < old_capacity; i++) {
    if (old_slots[i]) Add(old_slots[i]);
  }
  allocator->Free(old_slots);
  return true;
}

bool Jbig2SegmentIndex::Add(Jbig2Segment* segment) {
  if (Find(segment->number)) return true;
  // At most half full, so probes stay short and always end.
  if ((count + 1) * 2 > capacity && !Grow()) return false;
  uint32_t i = Slot(segment->number, capacity);
  while (slots[i]) i = (i + 1) & (capacity - 1);
  slots[i] = segment;
  count++;
  return true;
}

void Jbig2SegmentIndex::FreeBlock() {
  allocator->Free(slots);
  slots = nullptr;
  capacity = count = 0;
}
