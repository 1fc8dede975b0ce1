#include "codec/jbig2/jbig2_containers.h"

#include <cstring>

#include "codec/jbig2/jbig2_segment.h"

namespace {

// Every bit of the input moves every bit of the result: numbers alike in
// their low bits (multiples of a power of two) spread over the slots.
uint32_t Mix(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7FEB352Du;
  value ^= value >> 15;
  value *= 0x846CA68Bu;
  value ^= value >> 16;
  return value;
}

}  // namespace

uint32_t Jbig2SegmentIndex::Slot(uint32_t number) const {
  return Mix(number ^ seed_) & (capacity - 1);
}

Jbig2Segment* Jbig2SegmentIndex::Find(uint32_t number) const {
  if (capacity == 0) return nullptr;
  for (uint32_t i = Slot(number);; i = (i + 1) & (capacity - 1)) {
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
  // The block's address is not the stream's to know; every segment is
  // placed anew below.
  seed_ = Mix(uint32_t(reinterpret_cast<uintptr_t>(slots) >> 4));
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
  uint32_t i = Slot(segment->number);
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
