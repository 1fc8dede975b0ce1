#include "jpeg2000/codestream/layer_records.h"

#include <algorithm>
#include <cstring>

void layer_records::append(buffer_server* server, const uint8_t* data, int count) {
  while (count > 0) {
    if (write_offset_ == kJ2kBufferBytes) {
      j2k_buffer* fresh = server->get();
      (last_ ? last_->next : first_) = fresh;
      last_ = fresh;
      write_offset_ = 0;
    }
    const int piece = std::min(count, kJ2kBufferBytes - write_offset_);
    std::memcpy(last_->bytes + write_offset_, data, size_t(piece));
    write_offset_ += piece;
    data += piece;
    count -= piece;
  }
}

void layer_records::release(buffer_server* server) {
  while (first_) {
    j2k_buffer* next = first_->next;
    server->release(first_);
    first_ = next;
  }
  last_ = nullptr;
  write_offset_ = kJ2kBufferBytes;
}
