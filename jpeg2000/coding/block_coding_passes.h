// The coding passes of one bit-plane of a code-block. Samples are
// sign-magnitude words (bit 31 the sign); a sample that becomes significant
// in plane p holds 2^p + 2^(p-1), and each refinement moves it to the
// midpoint of its narrowed interval.
//
// Context words, one per column of each stripe of four rows:
// - bits 0..17: significance of a 3-column × 6-row window, for row
//   r = -1..4 bit 3(r+1) the column to the left, 3(r+1)+1 the column itself,
//   3(r+1)+2 the column to the right;
// - bit 18: sign of row -1; bit 31: sign of row 4;
// - for rows r = 0..3: bit 19+3r refine, 20+3r visited, 21+3r sign.
// A sign bit without its significance bit marks a sample outside the block.
#pragma once

#include <cstdint>

#include "jpeg2000/coding/mq_decoder.h"

// Indexes of the block coder's 18 contexts.
constexpr int kRunContext = 9;
constexpr int kFirstSignContext = 10;
constexpr int kFirstRefinementContext = 15;
constexpr int kBlockContextCount = 18;

struct block_pass_frame {
  uint32_t* samples;   // stripes × 4 rows × columns
  uint32_t* contexts;  // the word of stripe 0, column 0
  int columns;
  int stripes;
  int stride;  // context words per stripe row: columns + 3
  bool causal;
};

void significance_propagation_pass(mq_decoder& mq, int plane, const block_pass_frame& frame,
                                   mq_context_state* contexts, const uint8_t* significance_table);
void significance_propagation_pass_raw(mq_decoder& mq, int plane, const block_pass_frame& frame);
void magnitude_refinement_pass(mq_decoder& mq, int plane, const block_pass_frame& frame,
                               mq_context_state* contexts);
void magnitude_refinement_pass_raw(mq_decoder& mq, int plane, const block_pass_frame& frame);
void cleanup_pass(mq_decoder& mq, int plane, const block_pass_frame& frame,
                  mq_context_state* contexts, const uint8_t* significance_table);
