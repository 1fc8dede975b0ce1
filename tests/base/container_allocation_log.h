// Watches the memory manager while it lives: the size of every allocation
// (resizes included) and the blocks still live, for tests of when and how
// much the containers allocate.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "base/memory_manager.h"

namespace kqtest {

class ContainerAllocationLog {
 public:
  ContainerAllocationLog() : previous_hook_(GetMemoryManager()->hook) {
    current_ = this;
    GetMemoryManager()->hook = &hook_;
  }
  ~ContainerAllocationLog() {
    GetMemoryManager()->hook = previous_hook_;
    current_ = nullptr;
  }
  ContainerAllocationLog(const ContainerAllocationLog&) = delete;
  ContainerAllocationLog& operator=(const ContainerAllocationLog&) = delete;

  std::vector<size_t> sizes;  // of every allocation and resize, in order
  std::set<void*> live;       // blocks allocated since the log began and not yet freed

 private:
  static void AfterAlloc(MemoryManager*, void* block, size_t size, uint32_t) {
    current_->sizes.push_back(size);
    current_->live.insert(block);
  }
  static void AfterAllocTagged(MemoryManager* manager, void* block, size_t size, uint32_t flags,
                               uintptr_t, uintptr_t) {
    AfterAlloc(manager, block, size, flags);
  }
  static void AfterRealloc(MemoryManager*, void* old_block, void* block, size_t size, uint32_t) {
    current_->sizes.push_back(size);
    if (current_->live.erase(old_block)) current_->live.insert(block);
  }
  static void BeforeFree(MemoryManager*, void* block, uint32_t) { current_->live.erase(block); }

  static inline ContainerAllocationLog* current_ = nullptr;
  AllocationHook hook_ = {AfterAlloc, AfterAllocTagged, AfterRealloc, nullptr, BeforeFree};
  AllocationHook* previous_hook_;
};

}  // namespace kqtest
