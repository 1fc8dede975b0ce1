// Checked allocation: every block of the decoder is sized in 64 bits and
// taken through here, so that no size a file gives can pass the codecs'
// limit, and an exhausted heap is the core error rather than a null pointer.
#pragma once

#include <cstdint>

// The codecs' limit on one block.
constexpr uint64_t kJ2kMaxBlockBytes = 0x7FFFFFFF;

// The memory-manager entry that serves a block; each is freed by its partner
// (MemFreeEx, MemFree, MemFreeArray).
enum class j2k_heap_entry { ex, plain, array };

// `count` × `unit_bytes` bytes, or the core error "Heap exhausted.  Unable to
// allocate sufficient memory." when the size passes the limit or the manager
// has no block.
void* j2k_allocate(uint64_t count, uint64_t unit_bytes, j2k_heap_entry entry);

template <typename T>
T* j2k_allocate_array(uint64_t count) {
  return static_cast<T*>(j2k_allocate(count, sizeof(T), j2k_heap_entry::array));
}

[[noreturn]] void report_heap_exhausted();

// Made objects come from `new` over the memory manager, which answers null
// when it fails: this turns that null into the heap error.
template <typename T>
T* j2k_check_made(T* object) {
  if (!object) report_heap_exhausted();
  return object;
}

// A scratch array of the decoder (MemAllocEx), released when the holder goes
// out of scope, also when an error leaves that scope.
template <typename T>
class j2k_scratch {
 public:
  explicit j2k_scratch(uint64_t count)
      : items_(static_cast<T*>(j2k_allocate(count ? count : 1, sizeof(T), j2k_heap_entry::ex))) {}
  ~j2k_scratch();
  j2k_scratch(const j2k_scratch&) = delete;
  j2k_scratch& operator=(const j2k_scratch&) = delete;
  T& operator[](uint64_t index) { return items_[index]; }

 private:
  T* items_;
};

void j2k_release_scratch(void* block);

template <typename T>
j2k_scratch<T>::~j2k_scratch() {
  j2k_release_scratch(items_);
}
