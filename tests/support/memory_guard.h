// Test allocators for the library's memory manager, and a guard that
// installs them (with a hook and handler) for one test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "base/memory_manager.h"

namespace kqtest {

// Swaps the manager's allocator table, hook and out-of-memory handler for
// the guard's lifetime. A null table keeps the current one.
class MemoryManagerGuard {
 public:
  explicit MemoryManagerGuard(SystemAllocator* table, AllocationHook* hook = nullptr,
                              OutOfMemoryHandler handler = nullptr, uintptr_t context = 0);
  ~MemoryManagerGuard();
  MemoryManagerGuard(const MemoryManagerGuard&) = delete;
  MemoryManagerGuard& operator=(const MemoryManagerGuard&) = delete;

 private:
  MemoryManager saved_;
};

class TestAllocator;
TestAllocator* OwnerOf(SystemAllocator* table);

// Over malloc, counting what is live and what was asked for, and failing on
// demand:
//  - every request whose index (0-based, allocations and resizes alike) is
//    at least `fail_from`,
//  - or only the request with index `fail_only`,
//  - or any request that would take the live bytes above `byte_budget`,
//  - or only the tagged allocation whose first tag is `fail_tag` and whose
//    index among those is `fail_tagged_only` (a PDF object, say, whatever
//    strings and containers are allocated around it).
// Blocks it did not hand out (allocated before the guard) are passed through.
// Threads may allocate through it at once; the counters are read once they
// are done.
class TestAllocator {
 public:
  TestAllocator();
  TestAllocator(const TestAllocator&) = delete;
  TestAllocator& operator=(const TestAllocator&) = delete;

  // The table to hand to MemoryManagerGuard.
  SystemAllocator* table() { return &entries_.table; }

  static constexpr long kNever = -1;
  long fail_from = kNever;
  long fail_only = kNever;
  size_t byte_budget = SIZE_MAX;
  uintptr_t fail_tag = 0;
  long fail_tagged_only = kNever;

  // When 0 to 255, every new block is filled with it: a test sees which
  // bytes the code wrote or cleared.
  int fill = -1;

  long requests = 0;         // allocations and resizes asked for so far
  long tagged_requests = 0;  // allocations with `fail_tag` as first tag so far
  long failures = 0;
  long live_blocks = 0;
  size_t live_bytes = 0;
  size_t peak_bytes = 0;

  // New blocks of `size` bytes asked for so far.
  long AllocationsOfSize(size_t size) const;

 private:
  bool ShouldFail(size_t new_live_bytes, bool tagged = false);
  void* Allocate(size_t size, bool tagged);
  void Track(void* block, size_t size);
  static void* Alloc(SystemAllocator* self, size_t size, uint32_t flags);
  static void* AllocTagged(SystemAllocator* self, size_t size, uint32_t flags, uintptr_t,
                           uintptr_t);
  static void* Realloc(SystemAllocator* self, void* block, size_t size, uint32_t flags);
  static void Free(SystemAllocator* self, void* block, uint32_t flags);

  // The entries receive the table; the owner pointer beside it leads back here.
  struct OwnedTable {
    SystemAllocator table;
    TestAllocator* owner;
  } entries_;
  mutable std::mutex lock_;
  std::unordered_map<void*, size_t> sizes_;
  std::unordered_map<size_t, long> allocations_by_size_;

  friend TestAllocator* OwnerOf(SystemAllocator* table);
};

// For tests that fail each allocation tagged `tag` in turn (each PDF object
// a step makes, say). The first runs `run` with none failing and gives how
// many such allocations it made; the second runs it with only the one of
// index `index` among them failing and gives how many requests failed (1
// when `run` reached that allocation).
long CountTaggedAllocations(uintptr_t tag, const std::function<void()>& run);
long FailTaggedAllocation(uintptr_t tag, long index, const std::function<void()>& run);

using FailingAllocator = TestAllocator;
using CountingAllocator = TestAllocator;

}  // namespace kqtest
