// The buffer in which an opened code-block travels to the block decoder:
// where the block lies, how it was coded, and its passes and bytes gathered
// from the layer records of the packets read so far.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/block_coding_state.h"
#include "jpeg2000/codestream/growable_array.h"
#include "jpeg2000/codestream/region.h"

class block_buffer {
 public:
  // The code-block cell clipped to the subband, and the part of it inside the
  // subband's apparent region (relative to the cell's top-left corner).
  RegionCoords block_size;
  RegionDims region;
  int modes = 0;
  int band = 0;  // 0 LL, 1 HL, 2 LH, 3 HH
  int k_max_plus_roi = 0;
  int missing_msbs = 0;
  int passes = 0;  // passes available
  // Per pass: the length of the codeword segment that begins there (0
  // inside a segment), and 65535 - layer at each layer's last pass.
  growable_array<uint32_t> pass_lengths;
  growable_array<uint16_t> pass_slopes;
  // The bytes of every gathered pass in order, one spare byte before them.
  growable_array<uint8_t> bytes;
  // Working arrays of the block decoder.
  growable_array<int32_t> scratch_a;
  growable_array<int32_t> scratch_b;
  block_coding_state* block = nullptr;
  struct precinct* precinct_record = nullptr;  // of the open block

  // The passes the block's magnitude planes hold: three a plane below the
  // missing ones, less two in the first.
  int64_t most_passes() const { return 3 * (int64_t(k_max_plus_roi) - missing_msbs) - 2; }

  void grow_pass_arrays(uint64_t count, bool keep) {
    pass_lengths.grow(count, keep);
    pass_slopes.grow(count, keep);
  }
  void grow_bytes(uint64_t count, bool keep) { bytes.grow(count, keep, 1); }
  void grow_scratch(uint64_t count) {
    scratch_a.grow(count, false);
    scratch_b.grow(count, false);
  }

  // Gathers the block's passes and bytes of the layers below
  // `apparent_layers`. Passes whose bytes never arrived (a cut body) are
  // left out, and so are segments that begin beyond the magnitude planes
  // that `k_max_plus_roi` and the missing MSBs leave; the arrays are sized
  // from what the records hold.
  void unpack(const block_coding_state& state, int apparent_layers);
};
