// The probability estimation table of the MQ arithmetic coder, shared by the
// JPEG 2000 block coder and the JBIG2 decoder: for each of the 47 states its
// Qe value, the next state after an MPS and after an LPS, and whether an LPS
// swaps the sense of the MPS.
#pragma once

#include <cstdint>

struct mq_qe_row {
  uint32_t qe;
  uint32_t next_mps;
  uint32_t next_lps;
  uint32_t switch_mps;
};

constexpr int kMqStateCount = 47;
// The uniform state: Qe 0x5601, never left.
constexpr int kMqUniformState = 46;

extern const mq_qe_row mq_qe_table[kMqStateCount];
