// Records the size of every block the memory manager hands out while it
// lives, and counts the live blocks, for tests of string allocation.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/support/memory_guard.h"

namespace kqtest {

class StringAllocationLog {
 public:
  StringAllocationLog() { current_ = this; }
  ~StringAllocationLog() { current_ = nullptr; }
  StringAllocationLog(const StringAllocationLog&) = delete;
  StringAllocationLog& operator=(const StringAllocationLog&) = delete;

  std::vector<size_t> sizes;  // of every allocation, in order
  CountingAllocator allocator;

 private:
  static void AfterAlloc(MemoryManager*, void*, size_t size, uint32_t) {
    current_->sizes.push_back(size);
  }
  static void AfterAllocTagged(MemoryManager*, void*, size_t size, uint32_t, uintptr_t, uintptr_t) {
    current_->sizes.push_back(size);
  }
  static void AfterRealloc(MemoryManager*, void*, void*, size_t size, uint32_t) {
    current_->sizes.push_back(size);
  }
  static void BeforeFree(MemoryManager*, void*, uint32_t) {}

  static inline StringAllocationLog* current_ = nullptr;
  AllocationHook hook_ = {AfterAlloc, AfterAllocTagged, AfterRealloc, nullptr, BeforeFree};
  MemoryManagerGuard guard_{allocator.table(), &hook_};
};

}  // namespace kqtest
