// The layer records of one code-block: what each packet said of the block
// (layer index, then length and pass count of each codeword segment) and the
// body bytes, appended to a chain of buffers from the buffer server.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/buffer_server.h"

class layer_records {
 public:
  void append(buffer_server* server, const uint8_t* data, int count);
  void append_byte(buffer_server* server, uint8_t byte) { append(server, &byte, 1); }
  void append_u16(buffer_server* server, uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    append(server, bytes, 2);
  }
  // Gives every buffer back to the server.
  void release(buffer_server* server);
  bool empty() const { return first_ == nullptr; }
  const j2k_buffer* first() const { return first_; }

  // Reads the records back from the start, across the buffers.
  class reader {
   public:
    explicit reader(const layer_records& records)
        : buffer_(records.first_), last_(records.last_), end_of_last_(records.write_offset_) {}
    bool get(uint8_t& byte);
    bool get_u16(uint16_t& value);
    // Copies up to `count` bytes and answers how many were copied.
    int read(uint8_t* out, int count);

   private:
    const j2k_buffer* buffer_;
    const j2k_buffer* last_;
    int end_of_last_;
    int offset_ = 0;
  };

 private:
  j2k_buffer* first_ = nullptr;
  j2k_buffer* last_ = nullptr;
  int write_offset_ = kJ2kBufferBytes;
};
