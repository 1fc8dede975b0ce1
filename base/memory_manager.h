// The library's single memory manager: every block the library (and the
// libraries linked into it) takes comes from here and goes back here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

struct MemoryManager;

// Flags travel with every request; only bit 0 has a meaning.
constexpr uint32_t kMemMayFail = 1;  // a failure does not call the out-of-memory handler

// Seven entries, each taking the table itself first. Slots 3 to 5 are never
// called by the manager.
struct SystemAllocator {
  void* (*Alloc)(SystemAllocator* self, size_t size, uint32_t flags);
  void* (*AllocTagged)(SystemAllocator* self, size_t size, uint32_t flags, uintptr_t tag1,
                       uintptr_t tag2);
  void* (*Realloc)(SystemAllocator* self, void* block, size_t size, uint32_t flags);
  void* (*SecondRealloc)(SystemAllocator* self, void* block, size_t size, uint32_t flags);
  void* reserved4;
  void* reserved5;
  void (*Free)(SystemAllocator* self, void* block, uint32_t flags);
};

// Optional notification table. Slot 3 and any further slots are never called.
struct AllocationHook {
  void (*AfterAlloc)(MemoryManager* manager, void* result, size_t size, uint32_t flags);
  void (*AfterAllocTagged)(MemoryManager* manager, void* result, size_t size, uint32_t flags,
                           uintptr_t tag1, uintptr_t tag2);
  void (*AfterRealloc)(MemoryManager* manager, void* old_block, void* result, size_t size,
                       uint32_t flags);
  void* reserved3;
  void (*BeforeFree)(MemoryManager* manager, void* block, uint32_t flags);
};

using OutOfMemoryHandler = void (*)(MemoryManager* manager, uintptr_t context);

// Allocator object for code that wants one rather than the free functions;
// every entry forwards to the owning manager with flags 0.
struct MemoryAllocator {
  void* (*AllocTagged)(MemoryAllocator* allocator, size_t size, uintptr_t tag1, uintptr_t tag2);
  void* (*Alloc)(MemoryAllocator* allocator, size_t size);
  void (*Free)(MemoryAllocator* allocator, void* block);
  MemoryManager* owner;
};

struct MemoryManager {
  SystemAllocator* system_allocator;
  AllocationHook* hook;
  OutOfMemoryHandler out_of_memory_handler;
  uintptr_t handler_context;
  MemoryAllocator allocator;

  void* Alloc(size_t size, uint32_t flags);
  void* AllocTagged(size_t size, uint32_t flags, uintptr_t tag1, uintptr_t tag2);
  void* Realloc(void* block, size_t size, uint32_t flags);
  void Free(void* block, uint32_t flags);
  void ReportOutOfMemory();
};

MemoryManager* GetMemoryManager();

// Each returns null on failure; a block goes back through MemFree/MemFreeEx
// or MemReallocEx. A failed MemReallocEx leaves the old block as it was.
void* MemAllocEx(size_t size, uint32_t flags);
void* MemReallocEx(void* block, size_t size, uint32_t flags);
void MemFreeEx(void* block, uint32_t flags);
void* MemAlloc(size_t size);
void* MemAllocArray(size_t size);
void MemFree(void* block);
void MemFreeArray(void* block);

// Gives a block back through MemFree when its owner lets it go, as in
// std::unique_ptr<uint8_t, MemFreeDeleter>.
struct MemFreeDeleter {
  void operator()(void* block) const { MemFree(block); }
};

// For callers that use their blocks without testing them (strings, arrays,
// maps): ends the program with a clear message instead of writing through
// null or into a short block.
[[noreturn]] void FatalOutOfMemory(const char* what);

// Allocates through the manager and ends the program on failure.
void* MemAllocOrDie(size_t size);
void* MemReallocOrDie(void* block, size_t size);

// Library classes inherit this so that `new` takes their objects from the
// manager. Allocation never throws: a failed `new` gives null.
struct ManagedObject {
  static void* operator new(size_t size) noexcept { return MemAlloc(size); }
  static void* operator new[](size_t size) noexcept { return MemAlloc(size); }
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* block) noexcept { MemFree(block); }
  static void operator delete[](void* block) noexcept { MemFree(block); }
  static void operator delete(void*, void*) noexcept {}
};

// Standard-container allocator over the manager. A failed allocation ends the
// program (containers cannot report it otherwise).
template <typename T>
struct ManagedAllocator {
  using value_type = T;
  ManagedAllocator() noexcept = default;
  template <typename U>
  ManagedAllocator(const ManagedAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) FatalOutOfMemory("container size overflows");
    return static_cast<T*>(MemAllocOrDie(count * sizeof(T)));
  }
  void deallocate(T* block, size_t) noexcept { MemFree(block); }

  template <typename U>
  bool operator==(const ManagedAllocator<U>&) const noexcept { return true; }
  template <typename U>
  bool operator!=(const ManagedAllocator<U>&) const noexcept { return false; }
};
