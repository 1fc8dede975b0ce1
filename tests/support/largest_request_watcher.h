// Watches the memory manager while it lives for the largest single request
// (allocation or resize), for tests that hostile input never asks for a
// huge block. Libraries that allocate on their own (libjpeg) are seen too
// when asked for, in sanitizer builds, through the sanitizer's malloc hook;
// every malloc of the process then counts, the test's own included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/memory_manager.h"
#include "tests/support/memory_guard.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace kqtest {

class LargestRequestWatcher {
 public:
  // More than any small file should ever make the library ask for at once.
  static constexpr size_t kHugeRequest = size_t{128} << 20;

  enum class Scope { kMemoryManager, kEveryMalloc };

  explicit LargestRequestWatcher(Scope scope = Scope::kMemoryManager) {
    current_ = this;
    if (scope == Scope::kEveryMalloc) sees_every_malloc_ = WatchEveryMalloc();
  }
  ~LargestRequestWatcher() { current_ = nullptr; }
  LargestRequestWatcher(const LargestRequestWatcher&) = delete;
  LargestRequestWatcher& operator=(const LargestRequestWatcher&) = delete;

  size_t largest() const { return largest_; }
  // Whether mallocs outside the memory manager are seen (sanitizer builds).
  bool sees_every_malloc() const { return sees_every_malloc_; }
  // Starts over, for the next case of a table.
  void Reset() { largest_ = 0; }

 private:
  static void Note(size_t size) {
    if (size > current_->largest_) current_->largest_ = size;
  }
  static void AfterAlloc(MemoryManager*, void*, size_t size, uint32_t) { Note(size); }
  static void AfterAllocTagged(MemoryManager*, void*, size_t size, uint32_t, uintptr_t, uintptr_t) {
    Note(size);
  }
  static void AfterRealloc(MemoryManager*, void*, void*, size_t size, uint32_t) { Note(size); }
  static void BeforeFree(MemoryManager*, void*, uint32_t) {}

  // The hook stays installed (it cannot be removed) and notes requests only
  // while a watcher lives.
  static bool WatchEveryMalloc() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(AfterMalloc, BeforeFreeOfMalloc) != 0;
    return installed;
#else
    return false;
#endif
  }
  static void AfterMalloc(const volatile void*, size_t size) {
    if (current_ && current_->sees_every_malloc_) Note(size);
  }
  static void BeforeFreeOfMalloc(const volatile void*) {}

  static inline LargestRequestWatcher* current_ = nullptr;
  size_t largest_ = 0;
  bool sees_every_malloc_ = false;
  AllocationHook hook_ = {AfterAlloc, AfterAllocTagged, AfterRealloc, nullptr, BeforeFree};
  MemoryManagerGuard guard_{nullptr, &hook_};
};

}  // namespace kqtest
