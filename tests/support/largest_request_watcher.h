// Watches, while it lives, for the largest single request for memory, for
// tests that hostile input never asks for a huge block: the library's memory
// manager (allocation or resize), and under the sanitizers also the C heap,
// where the image libraries and the platform allocate. It also counts the
// requests and the bytes they ask for: a measure of work that is the same
// on a fast machine and on a busy one, for tests that guard against
// runaway work (objects without end, copies that grow with the square).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/memory_manager.h"
#include "tests/support/memory_guard.h"

// The sanitizer runtime's hooks on every malloc and free; absent (null)
// without the sanitizers. It takes a few hook pairs per process only.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t),
    void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace kqtest {

class LargestRequestWatcher {
 public:
  // More than any small file should ever make the library ask for at once.
  static constexpr size_t kHugeRequest = size_t{128} << 20;

  LargestRequestWatcher() {
    InstallHeapHooksOnce();
    current_ = this;
  }
  ~LargestRequestWatcher() { current_ = nullptr; }
  LargestRequestWatcher(const LargestRequestWatcher&) = delete;
  LargestRequestWatcher& operator=(const LargestRequestWatcher&) = delete;

  size_t largest() const { return largest_; }
  uint64_t requests() const { return requests_; }
  uint64_t bytes() const { return bytes_; }
  // Starts over, for the next case of a table.
  void Reset() {
    largest_ = 0;
    requests_ = 0;
    bytes_ = 0;
  }
  // Whether C heap requests are seen too (only under the sanitizers).
  static bool SeesHeap() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }

 private:
  static void Note(size_t size) {
    LargestRequestWatcher* watcher = current_;
    if (!watcher) return;
    watcher->requests_.fetch_add(1, std::memory_order_relaxed);
    watcher->bytes_.fetch_add(size, std::memory_order_relaxed);
    size_t seen = watcher->largest_.load(std::memory_order_relaxed);
    while (size > seen && !watcher->largest_.compare_exchange_weak(seen, size)) {
    }
  }
  static void AfterAlloc(MemoryManager*, void*, size_t size, uint32_t) { Note(size); }
  static void AfterAllocTagged(MemoryManager*, void*, size_t size, uint32_t, uintptr_t,
                               uintptr_t) {
    Note(size);
  }
  static void AfterRealloc(MemoryManager*, void*, void*, size_t size, uint32_t) { Note(size); }
  static void BeforeFree(MemoryManager*, void*, uint32_t) {}

  static void OnHeapAlloc(const volatile void*, size_t size) { Note(size); }
  static void OnHeapFree(const volatile void*) {}
  // The hooks stay for the process; they note only while a watcher lives.
  static void InstallHeapHooksOnce() {
    static const bool installed =
        SeesHeap() && __sanitizer_install_malloc_and_free_hooks(OnHeapAlloc, OnHeapFree) != 0;
    (void)installed;
  }

  static inline std::atomic<LargestRequestWatcher*> current_{nullptr};
  std::atomic<size_t> largest_{0};
  std::atomic<uint64_t> requests_{0};
  std::atomic<uint64_t> bytes_{0};
  AllocationHook hook_ = {AfterAlloc, AfterAllocTagged, AfterRealloc, nullptr, BeforeFree};
  MemoryManagerGuard guard_{nullptr, &hook_};
};

}  // namespace kqtest
