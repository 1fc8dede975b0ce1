/*
 * Puts a counting allocator that can fail on demand under the library's memory manager for as long
 * as a guard lives. The manager calls an entry with the table pointer, OwnerOf turns that into the
 * TestAllocator, and the entry does its work on malloc, realloc or free under lock_ while keeping
 * the live counts. New blocks and resizes pass ShouldFail first. The allocator must outlive the
 * guard that installed its table, so the two functions at the end give the guard an inner scope.
 */
#include "tests/support/memory_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kqtest {

// saved_ takes its copy before the first change. Unlike the table, the hook and handler are
// replaced even when null. Nested guards must end in reverse order, since each puts back the whole
// state it found.
MemoryManagerGuard::MemoryManagerGuard(SystemAllocator* table, AllocationHook* hook,
                                       OutOfMemoryHandler handler, uintptr_t context)
    : saved_(*GetMemoryManager()) {
  MemoryManager* manager = GetMemoryManager();
  if (table) manager->system_allocator = table;
  manager->hook = hook;
  manager->out_of_memory_handler = handler;
  manager->handler_context = context;
}

MemoryManagerGuard::~MemoryManagerGuard() { *GetMemoryManager() = saved_; }

TestAllocator* OwnerOf(SystemAllocator* table) {
  // The table is the first member of the standard-layout OwnedTable.
  return reinterpret_cast<TestAllocator::OwnedTable*>(table)->owner;
}

TestAllocator::TestAllocator()
    : entries_{{Alloc, AllocTagged, Realloc, Realloc, nullptr, nullptr, Free}, this} {}

// A failed request uses up an index too, and tagged_requests advances only for a tagged one.
// Indexes start at 0, so kNever (-1) can't equal one, but `index >= fail_from` would hold for all
// of them without the explicit test.
bool TestAllocator::ShouldFail(size_t new_live_bytes, bool tagged) {
  const long index = requests++;
  const bool fail_tagged = tagged && tagged_requests++ == fail_tagged_only;
  const bool fail = (fail_from != kNever && index >= fail_from) || index == fail_only ||
                    new_live_bytes > byte_budget || fail_tagged;
  if (fail) ++failures;
  return fail;
}

void TestAllocator::Track(void* block, size_t size) {
  sizes_[block] = size;
  ++live_blocks;
  live_bytes += size;
  peak_bytes = std::max(peak_bytes, live_bytes);
}

long TestAllocator::AllocationsOfSize(size_t size) const {
  const std::lock_guard<std::mutex> hold(lock_);
  const auto found = allocations_by_size_.find(size);
  return found == allocations_by_size_.end() ? 0 : found->second;
}

void* TestAllocator::Allocate(size_t size, bool tagged) {
  const std::lock_guard<std::mutex> hold(lock_);
  // Counted before the decision to fail, so AllocationsOfSize includes requests that got null.
  ++allocations_by_size_[size];
  if (ShouldFail(live_bytes + size, tagged)) return nullptr;
  // malloc(0) may return null, which would look like a failure, so one byte is asked for while
  // Track records 0.
  void* block = std::malloc(size ? size : 1);
  if (!block) return nullptr;
  Track(block, size);
  if (fill >= 0) std::memset(block, fill, size);
  return block;
}

void* TestAllocator::Alloc(SystemAllocator* self, size_t size, uint32_t) {
  return OwnerOf(self)->Allocate(size, false);
}

void* TestAllocator::AllocTagged(SystemAllocator* self, size_t size, uint32_t, uintptr_t tag1,
                                 uintptr_t) {
  TestAllocator* owner = OwnerOf(self);
  return owner->Allocate(size, owner->fail_tag != 0 && tag1 == owner->fail_tag);
}

void* TestAllocator::Realloc(SystemAllocator* self, void* block, size_t size, uint32_t) {
  TestAllocator* owner = OwnerOf(self);
  const std::lock_guard<std::mutex> hold(owner->lock_);
  auto known = owner->sizes_.find(block);
  const size_t old_size = known == owner->sizes_.end() ? 0 : known->second;
  // Only the growth counts: with 100 bytes live, resizing a block from 40 to 60 checks 120 against
  // the budget. A null or unknown block has an old size of 0.
  if (owner->ShouldFail(owner->live_bytes - old_size + size)) return nullptr;
  void* result = std::realloc(block, size ? size : 1);
  if (!result) return nullptr;
  // The old record goes only after realloc succeeded, because a failed realloc leaves the old
  // block valid and still live.
  if (known != owner->sizes_.end()) {
    owner->sizes_.erase(known);
    --owner->live_blocks;
    owner->live_bytes -= old_size;
  }
  owner->Track(result, size);
  return result;
}

void TestAllocator::Free(SystemAllocator* self, void* block, uint32_t) {
  TestAllocator* owner = OwnerOf(self);
  const std::lock_guard<std::mutex> hold(owner->lock_);
  auto known = owner->sizes_.find(block);
  if (known != owner->sizes_.end()) {
    --owner->live_blocks;
    owner->live_bytes -= known->second;
    owner->sizes_.erase(known);
  }
  std::free(block);
}

long CountTaggedAllocations(uintptr_t tag, const std::function<void()>& run) {
  TestAllocator counting;
  counting.fail_tag = tag;  // only counted: no index is to fail
  {
    const MemoryManagerGuard guard(counting.table());
    run();
  }
  return counting.tagged_requests;
}

long FailTaggedAllocation(uintptr_t tag, long index, const std::function<void()>& run) {
  TestAllocator failing;
  failing.fail_tag = tag;
  failing.fail_tagged_only = index;
  {
    const MemoryManagerGuard guard(failing.table());
    run();
  }
  return failing.failures;
}

}  // namespace kqtest
