/*
 * Keeps one comment as a terminated string in a buffer that later calls reuse when it is large
 * enough.
 */
#include "jpeg2000/codestream/comment_text.h"

#include <cstring>

#include "jpeg2000/codestream/heap.h"

comment_text::~comment_text() { MemFree(text_); }

void comment_text::set(int length, const uint8_t* bytes) {
  is_set_ = true;
  if (length + 1 > capacity_) {
    char* grown = static_cast<char*>(j2k_allocate(uint64_t(length) + 1, 1, j2k_heap_entry::plain));
    // Freed after the new block exists, so a failed allocation leaves the old text intact.
    MemFree(text_);
    text_ = grown;
    capacity_ = length + 1;
  }
  std::memcpy(text_, bytes, size_t(length));
  text_[length] = '\0';
  length_ = (length > 0 && bytes[length - 1] == 0) ? length - 1 : length;
}
