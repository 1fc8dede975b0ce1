// Small chained buffers for compressed data kept in memory (packed packet
// headers, re-coded precinct lengths, code-block bodies). The server hands
// them out from blocks of 200, so that packet decoding costs one allocation
// per 200 requests, and takes them back onto a free list.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

constexpr int kJ2kBufferBytes = 28;

struct j2k_buffer {
  j2k_buffer* next;
  uint8_t bytes[kJ2kBufferBytes];
};

class buffer_server : public ManagedObject {
 public:
  static constexpr int kBuffersPerBlock = 200;

  buffer_server() = default;
  buffer_server(const buffer_server&) = delete;
  buffer_server& operator=(const buffer_server&) = delete;
  // Warns about buffers or structure bytes still counted, then frees every
  // block.
  ~buffer_server();

  // A buffer whose link is 0.
  j2k_buffer* get();
  void release(j2k_buffer* buffer);
  // Releases `first` and every buffer linked after it.
  void release_chain(j2k_buffer* first);

  // Holders share the server; the one that drops the last reference
  // destroys it.
  void add_reference() { ++references_; }
  void drop_reference() {
    if (--references_ <= 0) delete this;
  }

  // Sizes of fixed structures (precinct records) that their users count here.
  void add_structure_bytes(int64_t bytes);
  int64_t memory_in_use() const {
    return structure_bytes_ + int64_t(kJ2kBufferBytes) * buffers_in_use_;
  }
  bool short_of_memory() const { return memory_threshold_ < memory_in_use(); }
  void set_memory_threshold(int64_t bytes) { memory_threshold_ = bytes; }

  int64_t total_buffers() const { return total_buffers_; }
  int64_t buffers_in_use() const { return buffers_in_use_; }
  int64_t peak_buffers_in_use() const { return peak_buffers_; }

 private:
  struct block;

  block* blocks_ = nullptr;
  j2k_buffer* free_list_ = nullptr;
  int64_t total_buffers_ = 0;
  int64_t buffers_in_use_ = 0;
  int64_t peak_buffers_ = 0;
  int64_t structure_bytes_ = 0;
  int64_t peak_structure_bytes_ = 0;
  int64_t memory_threshold_ = 0;
  int references_ = 0;
};
