/*
 * Turns a block's coded bytes into samples by running its coding passes in order over two working
 * arrays, one of samples and one of context words with a padded border. Passes are grouped into
 * byte segments: each is opened on the MQ decoder, read by one or more passes and closed before
 * the next is opened. The adaptive contexts carry over from pass to pass and across segments
 * unless the modes ask for a reset. The arrays are cleared before the pass count is worked out, so
 * a non-empty block with no pass to run yields zeros.
 */
#include "jpeg2000/coding/code_block_decoder.h"

#include <algorithm>
#include <cstring>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/coding/context_tables.h"

namespace {

// The working arrays are reused from block to block and only grown, so they
// start at the size of a large block.
constexpr uint64_t kLeastWorkingWords = 4096;
// Bits 21, 24, 27 and 30 stand for rows 0 to 3 of a stripe, so this marks a whole context word as
// outside the block.
constexpr uint32_t kAllRowsOutside = 0x49200000;
// Outside marks of the last stripe's missing rows, by rows mod 4.
constexpr uint32_t kMissingRowMarks[4] = {0, 0x49000000, 0x48000000, 0x40000000};

enum class pass_kind { cleanup, significance, refinement };

pass_kind kind_of_pass(int pass) {
  if (pass == 0) return pass_kind::cleanup;
  static constexpr pass_kind kCycle[3] = {pass_kind::cleanup, pass_kind::significance,
                                          pass_kind::refinement};
  return kCycle[pass % 3];
}

// Sets up the working arrays and answers the frame the passes run over.
block_pass_frame prepare_frame(block_buffer& block, int rows, int columns) {
  const int stripes = (rows + 3) / 4;
  const int stride = columns + 3;
  const uint64_t sample_words = uint64_t(stripes) * 4 * uint64_t(columns);
  // One border row above and one below, plus a word in front. For 5 rows of 4 columns: 2 stripes,
  // stride 7, 4 × 7 + 1 = 29 words, and the last padding word written below is index 28.
  const uint64_t context_words = uint64_t(stripes + 2) * uint64_t(stride) + 1;
  block.grow_scratch(std::max({sample_words, context_words, kLeastWorkingWords}));
  auto* samples = reinterpret_cast<uint32_t*>(block.scratch_a.data());
  auto* contexts = reinterpret_cast<uint32_t*>(block.scratch_b.data());
  std::memset(samples, 0, size_t(sample_words) * 4);
  std::memset(contexts, 0, size_t(context_words) * 4);
  uint32_t* first = contexts + 1 + stride;
  const uint32_t missing = kMissingRowMarks[rows % 4];
  if (missing) {
    uint32_t* last_stripe = first + (stripes - 1) * stride;
    for (int c = 0; c < columns; ++c) last_stripe[c] = missing;
  }
  // The third padding word of a row is also the left neighbour of column 0 in the next row, so one
  // strip guards both sides.
  for (int row = -1; row <= stripes; ++row) {
    uint32_t* padding = first + row * stride + columns;
    padding[0] = padding[1] = padding[2] = kAllRowsOutside;
  }
  return {samples, first, columns, stripes, stride, false};
}

}  // namespace

void code_block_decoder::reset_contexts() {
  for (mq_context_state& state : contexts_) state = mq_context_in_state(0);
  contexts_[0] = mq_context_in_state(4);
  contexts_[kRunContext] = mq_context_in_state(3);
}

void code_block_decoder::decode(block_buffer& block) {
  const int rows = block.block_size.y, columns = block.block_size.x;
  if (rows < 1 || columns < 1) return;
  block_pass_frame frame = prepare_frame(block, rows, columns);
  frame.causal = (block.modes & kModeCausal) != 0;

  if (block.missing_msbs < 0) return;
  const int64_t most_passes = block.most_passes();
  if (most_passes < 1) return;
  // The top plane gets one pass and each lower plane three, hence the bound 3 × top_plane - 2.
  // With 27 missing planes the top plane is 3, and 7 passes cover planes 3, 2 and 1.
  const int64_t top_plane = 30 - int64_t(block.missing_msbs);
  // No plane below bit 1 or the block's last magnitude plane is ever
  // decoded, and no pass beyond what arrived.
  const int64_t passes = std::min({int64_t(block.passes), most_passes, 3 * top_plane - 2,
                                   int64_t(block.pass_lengths.capacity())});
  if (passes < 1) return;

  const uint8_t* significance_table = context_tables().significance[block.band & 3];
  const bool bypass = (block.modes & kModeBypass) != 0;
  const bool restart = (block.modes & kModeRestart) != 0;
  const bool reset = (block.modes & kModeReset) != 0;
  const bool segmark = (block.modes & kModeSegmark) != 0;
  // Every segment keeps the two writable bytes behind it that the MQ
  // decoder plants its markers in.
  if (block.bytes.capacity() < 2) block.grow_bytes(2, true);
  const uint64_t byte_room = block.bytes.capacity() - 2;
  uint64_t position = 0;
  int64_t segment_end = 0;
  int plane = int(top_plane);
  for (int pass = 0; pass < passes; ++pass) {
    const pass_kind kind = kind_of_pass(pass);
    // A significance pass is the first of its plane; pass 0, the lone cleanup, stays on the top
    // plane.
    if (kind == pass_kind::significance) --plane;
    const bool raw = bypass && pass >= 10 && kind != pass_kind::cleanup;
    if (pass == segment_end) {
      int64_t length = most_passes;
      if (restart) {
        length = 1;
      } else if (bypass) {
        // Passes 0 to 9 share one MQ segment; from then on a raw pair (10 and 11) alternates with
        // a single MQ cleanup (12). With neither mode set, one segment holds all passes.
        length = pass < 10 ? 10 - pass : kind == pass_kind::cleanup ? 1 : 2;
      }
      segment_end = std::min<int64_t>(pass + length, passes);
      uint64_t bytes = 0;
      for (int64_t p = pass; p < segment_end; ++p) bytes += block.pass_lengths[uint64_t(p)];
      // Lengths that claim more than the buffer holds are cut to what is left, so `position` stays
      // within `byte_room`.
      bytes = std::min(bytes, byte_room - position);
      mq_.start(block.bytes.data() + position, int(bytes), !raw);
      position += bytes;
    }
    if (pass == 0 || reset) reset_contexts();
    switch (kind) {
      case pass_kind::cleanup:
        cleanup_pass(mq_, plane, frame, contexts_, significance_table);
        // The four marker decisions are read only to keep the decoder in step for a pass that
        // continues the segment; their values are dropped.
        if (segmark) {
          mq_.decode_run();
          mq_.decode_run();
        }
        break;
      case pass_kind::significance:
        if (raw) {
          significance_propagation_pass_raw(mq_, plane, frame);
        } else {
          significance_propagation_pass(mq_, plane, frame, contexts_, significance_table);
        }
        break;
      case pass_kind::refinement:
        if (raw) {
          magnitude_refinement_pass_raw(mq_, plane, frame);
        } else {
          magnitude_refinement_pass(mq_, plane, frame, contexts_);
        }
        break;
    }
    // Must come before the next start: the two planted bytes lie over the first bytes of the
    // following segment, and this puts them back.
    if (pass + 1 == segment_end) mq_.finish(false);
  }
}
