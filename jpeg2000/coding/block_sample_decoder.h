// The leaf engine: delivers one subband line by line, decoding its
// code-blocks a row of blocks at a time into lines of the tile's allocator
// and dequantising them, so that each pull is one copy.
#pragma once

#include <cstdint>
#include <memory>

#include "jpeg2000/codestream/tile_handles.h"
#include "jpeg2000/coding/code_block_decoder.h"
#include "jpeg2000/coding/pull_interface.h"

class sample_allocator;

class block_sample_decoder : public pull_interface {
 public:
  // Reserves the block-row lines in `allocator`; `normalisation` scales the
  // irreversible step size.
  block_sample_decoder(subband_handle band, sample_allocator* allocator, bool sixteen_bit,
                       float normalisation);
  ~block_sample_decoder() override;
  void pull(sample_line& line) override;

 private:
  void create_lines();
  void decode_block_row();
  // Turns the block's sample words into the lines from `column` on.
  void dequantise(block_buffer& block, int column);

  std::unique_ptr<code_block_decoder> decoder_;
  subband_handle band_;
  int k_max_ = 0;
  int k_max_prime_ = 0;
  bool reversible_ = false;
  bool sixteen_bit_ = false;
  float step_ = 0;
  int next_block_row_ = 0;
  int first_block_column_ = 0;
  int block_rows_left_ = 0;
  int blocks_per_row_ = 0;
  int lines_left_ = 0;
  int width_ = 0;
  int line_count_ = 0;  // block-row lines: the nominal block height, at most the band's
  int row_height_ = 0;
  int next_line_ = 0;
  sample_allocator* allocator_ = nullptr;
  bool lines_created_ = false;
  void** lines_ = nullptr;
};
