// Watches the memory manager while it lives for the largest single request
// (allocation or resize), for tests that hostile input never asks for a
// huge block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/memory_manager.h"
#include "tests/support/memory_guard.h"

namespace kqtest {

class LargestRequestWatcher {
 public:
  // More than any small file should ever make the library ask for at once.
  static constexpr size_t kHugeRequest = size_t{128} << 20;

  LargestRequestWatcher() { current_ = this; }
  ~LargestRequestWatcher() { current_ = nullptr; }
  LargestRequestWatcher(const LargestRequestWatcher&) = delete;
  LargestRequestWatcher& operator=(const LargestRequestWatcher&) = delete;

  size_t largest() const { return largest_; }
  // Starts over, for the next case of a table.
  void Reset() { largest_ = 0; }

 private:
  static void Note(size_t size) {
    if (size > current_->largest_) current_->largest_ = size;
  }
  static void AfterAlloc(MemoryManager*, void*, size_t size, uint32_t) { Note(size); }
  static void AfterAllocTagged(MemoryManager*, void*, size_t size, uint32_t, uintptr_t,
                               uintptr_t) {
    Note(size);
  }
  static void AfterRealloc(MemoryManager*, void*, void*, size_t size, uint32_t) { Note(size); }
  static void BeforeFree(MemoryManager*, void*, uint32_t) {}

  static inline LargestRequestWatcher* current_ = nullptr;
  size_t largest_ = 0;
  AllocationHook hook_ = {AfterAlloc, AfterAllocTagged, AfterRealloc, nullptr, BeforeFree};
  MemoryManagerGuard guard_{nullptr, &hook_};
};

}  // namespace kqtest
