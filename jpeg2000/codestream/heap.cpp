/*
 * Funnels allocations through one size check and one error, then picks the memory-manager entry.
 */
#include "jpeg2000/codestream/heap.h"

#include "base/memory_manager.h"
#include "jpeg2000/codestream/messages.h"

void report_heap_exhausted() {
  report_core_error("Heap exhausted.  Unable to allocate sufficient memory.");
}

void* j2k_allocate(uint64_t count, uint64_t unit_bytes, j2k_heap_entry entry) {
  uint64_t bytes = 0;
  // The overflow test comes first, since a wrapped product could look small enough to pass the
  // limit.
  if (__builtin_mul_overflow(count, unit_bytes, &bytes) || bytes > kJ2kMaxBlockBytes) {
    report_heap_exhausted();
  }
  void* block = nullptr;
  switch (entry) {
    case j2k_heap_entry::ex:
      block = MemAllocEx(size_t(bytes), 0);
      break;
    case j2k_heap_entry::plain:
      block = MemAlloc(size_t(bytes));
      break;
    case j2k_heap_entry::array:
      block = MemAllocArray(size_t(bytes));
      break;
  }
  if (!block) report_heap_exhausted();
  return block;
}

// Fits blocks taken with the ex entry; plain and array blocks need their own partners.
void j2k_release_scratch(void* block) { MemFreeEx(block, 0); }
