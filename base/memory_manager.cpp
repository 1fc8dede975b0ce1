/*
 * Routes block requests through one static manager. The free functions call its methods, which
 * call the SystemAllocator table, backed here by malloc, realloc and free, and notify the hook if
 * one is set. A failed request also reaches the out-of-memory handler unless kMemMayFail is given;
 * the OrDie functions then end the program.
 */
#include "base/memory_manager.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A 0-byte request gets a minimal block: realloc(block, 0) would free the
// block and return null, which callers would take for a failure and keep
// the (freed) block.
size_t AtLeastOneByte(size_t size) { return size == 0 ? 1 : size; }

void* SystemAlloc(SystemAllocator*, size_t size, uint32_t) {
  return std::malloc(AtLeastOneByte(size));
}

void* SystemAllocTagged(SystemAllocator* self, size_t size, uint32_t flags, uintptr_t, uintptr_t) {
  return SystemAlloc(self, size, flags);
}

void* SystemRealloc(SystemAllocator*, void* block, size_t size, uint32_t) {
  return std::realloc(block, AtLeastOneByte(size));
}

void SystemFree(SystemAllocator*, void* block, uint32_t) { std::free(block); }

// The initialisers are positional and must follow the field order of SystemAllocator; both resize
// slots share one function.
SystemAllocator g_system_allocator = {
    SystemAlloc, SystemAllocTagged, SystemRealloc, SystemRealloc, nullptr, nullptr, SystemFree,
};

void* AllocatorAllocTagged(MemoryAllocator* allocator, size_t size, uintptr_t tag1,
                           uintptr_t tag2) {
  return allocator->owner->AllocTagged(size, 0, tag1, tag2);
}

void* AllocatorAlloc(MemoryAllocator* allocator, size_t size) {
  return allocator->owner->Alloc(size, 0);
}

void AllocatorFree(MemoryAllocator* allocator, void* block) { allocator->owner->Free(block, 0); }

// Built from constant addresses and zeros, so it is ready before any dynamic initialiser asks for
// memory. The allocator's owner points back at this object, and a copy of the struct would still
// forward here.
MemoryManager g_memory_manager = {
    &g_system_allocator,
    nullptr,
    nullptr,
    0,
    {AllocatorAllocTagged, AllocatorAlloc, AllocatorFree, &g_memory_manager},
};

}  // namespace

void* MemoryManager::Alloc(size_t size, uint32_t flags) {
  void* result = system_allocator->Alloc(system_allocator, size, flags);
  // The hook runs before the failure test, so it also sees null results. The handler cannot rescue
  // the request: nothing is retried after it returns, and the caller still gets null.
  if (hook) hook->AfterAlloc(this, result, size, flags);
  if (!result && !(flags & kMemMayFail)) ReportOutOfMemory();
  return result;
}

void* MemoryManager::AllocTagged(size_t size, uint32_t flags, uintptr_t tag1, uintptr_t tag2) {
  void* result = system_allocator->AllocTagged(system_allocator, size, flags, tag1, tag2);
  if (hook) hook->AfterAllocTagged(this, result, size, flags, tag1, tag2);
  if (!result && !(flags & kMemMayFail)) ReportOutOfMemory();
  return result;
}

void* MemoryManager::Realloc(void* block, size_t size, uint32_t flags) {
  void* result = system_allocator->Realloc(system_allocator, block, size, flags);
  // After a successful resize the old block may already be gone, so the hook can use its address
  // only as an identity.
  if (hook) hook->AfterRealloc(this, block, result, size, flags);
  if (!result && !(flags & kMemMayFail)) ReportOutOfMemory();
  return result;
}

void MemoryManager::Free(void* block, uint32_t flags) {
  if (!block) return;
  // The hook is told while the block is still allocated; null has returned above and never reaches
  // it.
  if (hook) hook->BeforeFree(this, block, flags);
  system_allocator->Free(system_allocator, block, flags);
}

void MemoryManager::ReportOutOfMemory() {
  if (out_of_memory_handler) out_of_memory_handler(this, handler_context);
}

MemoryManager* GetMemoryManager() { return &g_memory_manager; }

void* MemAllocEx(size_t size, uint32_t flags) { return GetMemoryManager()->Alloc(size, flags); }

void* MemReallocEx(void* block, size_t size, uint32_t flags) {
  // A null block becomes a plain allocation, so the hook sees AfterAlloc instead of AfterRealloc.
  if (!block) return MemAllocEx(size, flags);
  return GetMemoryManager()->Realloc(block, size, flags);
}

void MemFreeEx(void* block, uint32_t flags) { GetMemoryManager()->Free(block, flags); }

void* MemAlloc(size_t size) { return MemAllocEx(size, 0); }
void* MemAllocArray(size_t size) { return MemAllocEx(size, 0); }
void MemFree(void* block) { MemFreeEx(block, 0); }
void MemFreeArray(void* block) { MemFreeEx(block, 0); }

void FatalOutOfMemory(const char* what) {
  std::fprintf(stderr, "Out of memory: %s\n", what);
  // abort need not flush streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

void* MemAllocOrDie(size_t size) {
  // Flags are 0 on this path, so an installed out-of-memory handler runs before the program ends.
  void* block = MemAlloc(size);
  if (!block) FatalOutOfMemory("a block could not be allocated");
  return block;
}

void* MemReallocOrDie(void* block, size_t size) {
  void* result = MemReallocEx(block, size, 0);
  if (!result) FatalOutOfMemory("a block could not be resized");
  return result;
}
