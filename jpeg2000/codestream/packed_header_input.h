// The code-stream input over packet headers that PPM or PPT marker segments
// carried ahead of the packets: a chain of buffers from the buffer server,
// filled by append and read through the common input.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/buffer_server.h"
#include "jpeg2000/codestream/codestream_input.h"

class packed_header_input : public codestream_input {
 public:
  explicit packed_header_input(buffer_server* server) : server_(server) {}
  // Returns every buffer of the chain to the server.
  ~packed_header_input() override;

  void append(const uint8_t* data, int count);

 protected:
  bool refill() override;

 private:
  j2k_buffer* first_ = nullptr;
  j2k_buffer* reading_ = nullptr;
  j2k_buffer* writing_ = nullptr;
  int read_offset_ = 0;
  int write_offset_ = 0;
  buffer_server* server_;
};
