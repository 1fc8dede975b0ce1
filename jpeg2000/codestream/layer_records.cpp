/*
 * Stores a block's records as a plain byte run over chained server buffers and reads them back in
 * order. A write offset of kJ2kBufferBytes stands both for a full last buffer and for no buffer,
 * so the first append fetches one.
 */
#include "jpeg2000/codestream/layer_records.h"

#include <algorithm>
#include <cstring>

#include "platform/core/byte_order.h"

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
  server->release_chain(first_);
  first_ = nullptr;
  last_ = nullptr;
  write_offset_ = kJ2kBufferBytes;
}

// A short count means the stored bytes ran out. The end was taken when the reader was made, so
// bytes appended later are not seen.
int layer_records::reader::read(uint8_t* out, int count) {
  int copied = 0;
  while (copied < count && buffer_) {
    // Buffers before the last are full; only the last one ends at the write offset.
    const int end = buffer_ == last_ ? end_of_last_ : kJ2kBufferBytes;
    if (offset_ == end) {
      if (buffer_ == last_) break;
      buffer_ = buffer_->next;
      offset_ = 0;
      continue;
    }
    const int piece = std::min(count - copied, end - offset_);
    std::memcpy(out + copied, buffer_->bytes + offset_, size_t(piece));
    offset_ += piece;
    copied += piece;
  }
  return copied;
}

bool layer_records::reader::get(uint8_t& byte) { return read(&byte, 1) == 1; }

bool layer_records::reader::get_u16(uint16_t& value) {
  uint8_t bytes[2];
  if (read(bytes, 2) != 2) return false;
  value = LoadBigEndian16(bytes);
  return true;
}
