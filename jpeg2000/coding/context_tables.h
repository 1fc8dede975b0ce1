// The tables that turn a sample's neighbourhood into a coding context:
// significance contexts by subband orientation, and sign contexts.
#pragma once

#include <cstdint>

struct block_context_tables {
  // Indexed by the 9-bit neighbourhood of significance flags: bit 0
  // above-left, 1 above, 2 above-right, 3 left, 4 the sample itself
  // (ignored), 5 right, 6 below-left, 7 below, 8 below-right. Gives the
  // significance context 0..8.
  const uint8_t* significance[4];  // by orientation: LL, HL, LH, HH
  // Indexed by the four direct neighbours, two bits each (bit 0 significant,
  // bit 1 negative): above in bits 0-1, left 2-3, right 4-5, below 6-7.
  // Gives 2 × k + x: the sign is decoded in sign context k and XORed with x.
  const uint8_t* sign;
};

// Built on first use, read-only afterwards.
const block_context_tables& context_tables();
