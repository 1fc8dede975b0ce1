// The engine that rebuilds one resolution of a tile-component line by line
// from the next lower resolution and its three high-pass subbands, by the
// inverse wavelet transform carried out as lifting steps. It builds its
// children down to the block sample decoders of the lowest resolution.
#pragma once

#include "jpeg2000/codestream/tile_handles.h"
#include "jpeg2000/coding/pull_interface.h"
#include "jpeg2000/coding/sample_allocator.h"
#include "jpeg2000/transform/lifting_steps.h"

class dwt_synthesis : public pull_interface {
 public:
  // Kernel errors are raised here; `normalisation` scales the irreversible
  // samples of every child.
  dwt_synthesis(resolution_handle resolution, sample_allocator* allocator, bool sixteen_bit,
                float normalisation);
  void pull(sample_line& line) override;

 private:
  // A row in the vertically interleaved domain, as its two halves.
  struct row_pair {
    sample_line low;
    sample_line high;
    int row = 0;
    bool valid = false;
  };

  struct span {
    int first = 0;  // in the interleaved domain
    int last = -1;
    int low_first = 0, low_count = 0;
    int high_first = 0, high_count = 0;
  };
  static span interleave(int low_pos, int low_size, int high_pos, int high_size);

  void reserve_pair(row_pair& pair, sample_allocator* allocator);
  void create_lines();
  void synthesise_row(row_pair* pair);
  void lift_row(row_pair& pair);
  void lift_vertically(const lifting_step& step, row_pair& target, const row_pair* above,
                       const row_pair* below);
  void output(const row_pair& pair, sample_line& line);

  pull_engine low_source_;  // the LL band or the next lower resolution
  pull_engine lh_;
  pull_engine hl_;
  pull_engine hh_;
  int steps_ = 0;
  bool reversible_ = false;
  bool sixteen_bit_ = false;
  bool lines_created_ = false;
  bool empty_ = true;
  int up_shift_ = 0;
  lifting_step lifting_[4];
  row_pair held_[4];  // the row each step holds back
  row_pair pairs_[2];
  row_pair* even_ = &pairs_[0];
  row_pair* odd_ = &pairs_[1];
  row_pair* held_pairs_[4] = {&held_[0], &held_[1], &held_[2], &held_[3]};
  span rows_;
  span columns_;
  int next_output_row_ = 0;
  int next_synthesis_row_ = 0;
  int first_output_column_ = 0;
  int output_width_ = 0;
};
