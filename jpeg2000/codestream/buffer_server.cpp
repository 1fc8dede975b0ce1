/*
 * Serves small buffers from a free list that is refilled a whole block at a time. A released
 * buffer goes to the head of the list and is the next one handed out; blocks are freed only by the
 * destructor. The count of buffers in use ties get() to release(), so each buffer taken must be
 * released exactly once.
 */
#include "jpeg2000/codestream/buffer_server.h"

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"

struct buffer_server::block {
  block* previous;
  j2k_buffer buffers[kBuffersPerBlock];
};

buffer_server::~buffer_server() {
  // Both checks only warn: the blocks are freed regardless, and any buffer still held goes with
  // them.
  if (buffers_in_use_ != 0) {
    report_core_warning(
        "The compressed data buffer server is being destroyed before all allocated buffers "
        "have been returned.  The problem is most likely connected with a bug in the "
        "code-block destruction code.");
  }
  if (structure_bytes_ != 0) {
    report_core_warning(
        "The compressed data buffer server is being destroyed before all size accounting "
        "associated with fixed data structures has been completed.  This is most likely due "
        "to a bug in the memory accounting logic used for dynamic cache management.");
  }
  while (blocks_) {
    block* previous = blocks_->previous;
    MemFree(blocks_);
    blocks_ = previous;
  }
}

j2k_buffer* buffer_server::get() {
  if (!free_list_) {
    auto* fresh = static_cast<block*>(j2k_allocate(1, sizeof(block), j2k_heap_entry::plain));
    fresh->previous = blocks_;
    blocks_ = fresh;
    for (int n = 0; n < kBuffersPerBlock - 1; ++n) fresh->buffers[n].next = &fresh->buffers[n + 1];
    // The free list is empty here, so this ends the new chain with a null link.
    fresh->buffers[kBuffersPerBlock - 1].next = free_list_;
    free_list_ = fresh->buffers;
    total_buffers_ += kBuffersPerBlock;
  }
  j2k_buffer* taken = free_list_;
  free_list_ = taken->next;
  taken->next = nullptr;
  if (++buffers_in_use_ > peak_buffers_) peak_buffers_ = buffers_in_use_;
  return taken;
}

void buffer_server::release(j2k_buffer* buffer) {
  buffer->next = free_list_;
  free_list_ = buffer;
  --buffers_in_use_;
}

// Structures that go away must be counted back with a negative amount, or the destructor warns;
// the peak stays.
void buffer_server::add_structure_bytes(int64_t bytes) {
  structure_bytes_ += bytes;
  if (structure_bytes_ > peak_structure_bytes_) peak_structure_bytes_ = structure_bytes_;
}

void buffer_server::release_chain(j2k_buffer* first) {
  while (first) {
    // Read first, because release() overwrites the link with the free list's head.
    j2k_buffer* next = first->next;
    release(first);
    first = next;
  }
}
