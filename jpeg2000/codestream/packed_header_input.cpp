/*
 * Queues packed packet headers in a buffer chain and copies them on demand into the window of the
 * common input. Appending moves the write end and refilling the read end, so the two may
 * alternate. Buffers already read stay chained until destruction.
 */
#include "jpeg2000/codestream/packed_header_input.h"

#include <algorithm>
#include <cstring>

packed_header_input::~packed_header_input() {
  while (first_) {
    j2k_buffer* next = first_->next;
    server_->release(first_);
    first_ = next;
  }
}

void packed_header_input::append(const uint8_t* data, int count) {
  // The next tile-part's headers make a spent input readable again.
  if (count > 0) exhausted_ = false;
  while (count > 0) {
    if (!first_) {
      first_ = reading_ = writing_ = server_->get();
      read_offset_ = write_offset_ = 0;
    } else if (write_offset_ == kJ2kBufferBytes) {
      writing_ = writing_->next = server_->get();
      write_offset_ = 0;
    }
    int chunk = std::min(count, kJ2kBufferBytes - write_offset_);
    std::memcpy(writing_->bytes + write_offset_, data, size_t(chunk));
    write_offset_ += chunk;
    data += chunk;
    count -= chunk;
  }
}

bool packed_header_input::refill() {
  // Nothing was ever appended, so there is no buffer to read.
  if (!reading_) {
    exhausted_ = true;
    return false;
  }
  empty_buffer();
  int room = kLoadBytes - kPushbackBytes;
  while (room > 0) {
    // A reader at the end of the tail buffer waits there, since the next buffer exists only after
    // another append.
    if (read_offset_ == kJ2kBufferBytes && reading_ != writing_) {
      reading_ = reading_->next;
      read_offset_ = 0;
    }
    // The tail buffer holds data only up to the write offset; earlier buffers are full.
    int available = (reading_ == writing_ ? write_offset_ : kJ2kBufferBytes) - read_offset_;
    if (available <= 0) break;
    int chunk = std::min(room, available);
    std::memcpy(end_, reading_->bytes + read_offset_, size_t(chunk));
    end_ += chunk;
    read_offset_ += chunk;
    room -= chunk;
  }
  if (end_ == load_position()) exhausted_ = true;
  return !exhausted_;
}
