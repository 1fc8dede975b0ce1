/*
 * Appends values to a byte string bit by bit, filling each byte from its top bit.
 */
#include "tests/support/mesh_bit_packer.h"

namespace kqtest {

void MeshBitPacker::Put(uint32_t value, int bits) {
  for (int bit = bits - 1; bit >= 0; --bit) {
    if (used_bits_ == 0) bytes_.push_back('\0');
    if ((value >> bit) & 1) bytes_.back() |= static_cast<char>(0x80 >> used_bits_);
    used_bits_ = (used_bits_ + 1) % 8;
  }
}

// Each byte starts as zero, so the bits skipped here already are the padding.
void MeshBitPacker::Align() { used_bits_ = 0; }

}  // namespace kqtest
