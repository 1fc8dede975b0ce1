// Bit reader of packet headers, most significant bit first, over the
// code-stream input or a packed-header input. After a 0xFF byte the next
// byte gives only 7 bits (its top bit is stuffed).
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/codestream_input.h"

// Thrown when the header source runs dry in the middle of a header.
struct header_source_dry {};

class j2k_header_in {
 public:
  explicit j2k_header_in(codestream_input* source) : source_(source) {}

  // Each packet header starts with no byte in hand.
  void start() {
    bits_left_ = 0;
    previous_ff_ = false;
  }
  int get_bit() {
    if (bits_left_ == 0) load_byte();
    return (byte_ >> --bits_left_) & 1;
  }
  // `count` bits (up to 32), the first one read the most significant.
  uint32_t get_bits(int count);
  // Ends the header: a last byte 0xFF is followed by one holding the
  // stuffed bit, which is read too.
  void finish();

 private:
  void load_byte();

  codestream_input* source_;
  uint8_t byte_ = 0;
  int bits_left_ = 0;
  bool previous_ff_ = false;
};
