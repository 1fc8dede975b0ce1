/*
 * Refills the one-byte bit window behind the header reader; input that runs out, even in finish,
 * is reported by throwing header_source_dry.
 */
#include "jpeg2000/codestream/j2k_header_in.h"

void j2k_header_in::load_byte() {
  if (!source_->get(byte_)) throw header_source_dry{};
  bits_left_ = previous_ff_ ? 7 : 8;
  previous_ff_ = byte_ == 0xFF;
}

uint32_t j2k_header_in::get_bits(int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 1) | uint32_t(get_bit());
  return value;
}

void j2k_header_in::finish() {
  if (previous_ff_) load_byte();
  bits_left_ = 0;
}
