#include "jpeg2000/coding/block_coding_passes.h"

#include <cstddef>

#include "jpeg2000/coding/context_tables.h"

namespace {

constexpr uint32_t kNeighbourhoodMask = 0x1EF;
constexpr uint32_t kSignificantRows = 0x2490;  // bits 4, 7, 10, 13
constexpr uint32_t kVisitedRows = 0x24900000;  // bits 20, 23, 26, 29
// Bit 3r stands for row r in a word shifted so that the row's own bits
// line up: the rows of a column are visited by walking the set bits of such
// a mask, so that a column whose rows are all done costs one test.
constexpr uint32_t kRowMask = 0x249;  // bits 0, 3, 6, 9
constexpr int kLastRowShift = 9;

constexpr uint32_t visited_bit(int shift) { return 1u << (20 + shift); }

// Rows of the word that are neither significant nor outside the block.
inline uint32_t insignificant_rows(uint32_t word) {
  return ~((word >> 4) | (word >> 21)) & kRowMask;
}

// The sign-context index of the row at `shift` = 3 × row of the column
// whose word is `word`, from the significance and sign of its four direct
// neighbours.
inline uint32_t sign_index(uint32_t word, const uint32_t* column, int shift) {
  const uint32_t left = column[-1], right = column[1];
  const uint32_t below_sign = shift == kLastRowShift ? word >> 31 : (word >> (24 + shift)) & 1;
  return ((word >> (shift + 1)) & 1) | (((word >> (18 + shift)) & 1) << 1) |
         (((left >> (4 + shift)) & 1) << 2) | (((left >> (21 + shift)) & 1) << 3) |
         (((right >> (4 + shift)) & 1) << 4) | (((right >> (21 + shift)) & 1) << 5) |
         (((word >> (shift + 7)) & 1) << 6) | (below_sign << 7);
}

// Records that the row at `shift` = 3 × row of the column became
// significant with the given sign: in its own word (held in `word`), its
// neighbours' windows, and the windows of the stripes above (unless causal)
// and below.
inline void mark_significant(uint32_t& word, uint32_t* column, int shift, uint32_t negative,
                             const block_pass_frame& frame) {
  word |= (1u << (4 + shift)) | visited_bit(shift) | (negative << (21 + shift));
  column[-1] |= 1u << (shift + 5);
  column[1] |= 1u << (shift + 3);
  if (shift == 0 && !frame.causal) {
    uint32_t* above = column - frame.stride;
    above[-1] |= 1u << 17;
    above[0] |= (1u << 16) | (negative << 31);
    above[1] |= 1u << 15;
  } else if (shift == kLastRowShift) {
    uint32_t* below = column + frame.stride;
    below[-1] |= 1u << 2;
    below[0] |= (1u << 1) | (negative << 18);
    below[1] |= 1u;
  }
}

// Decisions through the MQ decoder, with the registers in locals.
class mq_coder {
 public:
  mq_coder(mq_decoder& mq, mq_context_state* contexts, const uint8_t* significance_table)
      : regs_(mq),
        contexts_(contexts),
        significance_(significance_table),
        sign_(context_tables().sign) {}

  int significance(uint32_t neighbourhood) {
    return regs_.decide(contexts_[significance_[neighbourhood]]);
  }
  uint32_t sign(uint32_t index) {
    const uint32_t entry = sign_[index];
    return uint32_t(regs_.decide(contexts_[kFirstSignContext + (entry >> 1)])) ^ (entry & 1);
  }
  int refinement(uint32_t refined_before, uint32_t neighbourhood) {
    // 2 when refined before, else 1 with a significant neighbour; worked
    // out without branches, since the choice varies sample by sample.
    const uint32_t refined = refined_before != 0;
    const uint32_t context = 2 * refined + (~refined & uint32_t(neighbourhood != 0));
    return regs_.decide(contexts_[kFirstRefinementContext + context]);
  }
  mq_pass_registers& registers() { return regs_; }
  mq_context_state& context(int index) { return contexts_[index]; }

 private:
  mq_pass_registers regs_;
  mq_context_state* contexts_;
  const uint8_t* significance_;
  const uint8_t* sign_;
};

// Bits of a bypassed segment, read raw with the reader's registers in
// locals.
class raw_coder {
 public:
  explicit raw_coder(mq_decoder& mq) : mq_(mq), regs_(mq.regs) {}
  ~raw_coder() { mq_.regs = regs_; }
  raw_coder(const raw_coder&) = delete;
  raw_coder& operator=(const raw_coder&) = delete;

  int significance(uint32_t) { return regs_.read_raw_bit(); }
  uint32_t sign(uint32_t) { return uint32_t(regs_.read_raw_bit()); }
  int refinement(uint32_t, uint32_t) { return regs_.read_raw_bit(); }

 private:
  mq_decoder& mq_;
  mq_registers regs_;
};

template <typename Coder>
void run_significance_propagation(Coder& coder, int plane, const block_pass_frame& frame) {
  const uint32_t value = (3u << plane) >> 1;
  const int columns = frame.columns;
  for (int stripe = 0; stripe < frame.stripes; ++stripe) {
    uint32_t* __restrict words = frame.contexts + stripe * frame.stride;
    uint32_t* __restrict samples = frame.samples + std::size_t(stripe) * 4 * columns;
    for (int c = 0; c < columns; ++c) {
      uint32_t word = words[c];
      uint32_t rows = word ? insignificant_rows(word) : 0;
      if (!rows) continue;
      do {
        const int shift = __builtin_ctz(rows);
        rows &= rows - 1;
        const uint32_t neighbourhood = (word >> shift) & kNeighbourhoodMask;
        if (!neighbourhood) continue;
        if (coder.significance(neighbourhood)) {
          const uint32_t negative = coder.sign(sign_index(word, words + c, shift));
          samples[shift / 3 * columns + c] = (negative << 31) | value;
          mark_significant(word, words + c, shift, negative, frame);
        } else {
          word |= visited_bit(shift);
        }
      } while (rows);
      words[c] = word;
    }
  }
}

template <typename Coder>
void run_magnitude_refinement(Coder& coder, int plane, const block_pass_frame& frame) {
  const uint32_t half = 1u << (plane - 1);
  // Magnitude bits that are set once a sample has been refined before.
  const uint32_t refined_before = 0x7FFFFFFFu & ~((4u << plane) - 1);
  const int columns = frame.columns;
  for (int stripe = 0; stripe < frame.stripes; ++stripe) {
    const uint32_t* __restrict words = frame.contexts + stripe * frame.stride;
    uint32_t* __restrict samples = frame.samples + std::size_t(stripe) * 4 * columns;
    for (int c = 0; c < columns;) {
      const uint32_t word = words[c];
      // A zero word also proves the next column holds nothing significant.
      if (!word) {
        c += 2;
        continue;
      }
      // Rows unrolled, so that every shift is a constant.
      for (int row = 0; row < 4; ++row) {
        const int shift = 3 * row;
        if (!(word & (1u << (19 + shift)))) continue;
        uint32_t& sample = samples[row * columns + c];
        const uint32_t bit = uint32_t(
            coder.refinement(sample & refined_before, (word >> shift) & kNeighbourhoodMask));
        sample = (sample ^ ((1 - bit) << plane)) | half;
      }
      ++c;
    }
  }
}

}  // namespace

void significance_propagation_pass(mq_decoder& mq, int plane, const block_pass_frame& frame,
                                   mq_context_state* contexts,
                                   const uint8_t* significance_table) {
  mq_coder coder(mq, contexts, significance_table);
  run_significance_propagation(coder, plane, frame);
}

void significance_propagation_pass_raw(mq_decoder& mq, int plane, const block_pass_frame& frame) {
  raw_coder coder(mq);
  run_significance_propagation(coder, plane, frame);
}

void magnitude_refinement_pass(mq_decoder& mq, int plane, const block_pass_frame& frame,
                               mq_context_state* contexts) {
  mq_coder coder(mq, contexts, nullptr);
  run_magnitude_refinement(coder, plane, frame);
}

void magnitude_refinement_pass_raw(mq_decoder& mq, int plane, const block_pass_frame& frame) {
  raw_coder coder(mq);
  run_magnitude_refinement(coder, plane, frame);
}

void cleanup_pass(mq_decoder& mq, int plane, const block_pass_frame& frame,
                  mq_context_state* contexts, const uint8_t* significance_table) {
  mq_coder coder(mq, contexts, significance_table);
  mq_pass_registers& regs = coder.registers();
  mq_context_state& run_context = coder.context(kRunContext);
  const uint32_t value = (3u << plane) >> 1;
  const int columns = frame.columns;
  for (int stripe = 0; stripe < frame.stripes; ++stripe) {
    uint32_t* __restrict words = frame.contexts + stripe * frame.stride;
    uint32_t* __restrict samples = frame.samples + std::size_t(stripe) * 4 * columns;
    for (int c = 0; c < columns; ++c) {
      uint32_t word = words[c];
      int first_row_shift = 0;
      if (!word) {
        // Zero words at c and c + 3 prove four empty columns: four run
        // decisions at once when all are the MPS 0 without renormalising.
        if (!words[c + 3] && !(run_context.value & 1) && regs.take_mps_run(run_context, 4)) {
          c += 3;
          continue;
        }
        if (!regs.decide(run_context)) continue;
        const int shift = 3 * regs.decode_run();
        const uint32_t negative = coder.sign(sign_index(word, words + c, shift));
        samples[shift / 3 * columns + c] = (negative << 31) | value;
        mark_significant(word, words + c, shift, negative, frame);
        first_row_shift = shift + 3;
      }
      // Rows neither significant, visited nor outside, from the first row
      // not yet coded.
      uint32_t rows = insignificant_rows(word) & ~(word >> 20) & (kRowMask << first_row_shift);
      for (; rows; rows &= rows - 1) {
        const int shift = __builtin_ctz(rows);
        if (!coder.significance((word >> shift) & kNeighbourhoodMask)) continue;
        const uint32_t negative = coder.sign(sign_index(word, words + c, shift));
        samples[shift / 3 * columns + c] = (negative << 31) | value;
        mark_significant(word, words + c, shift, negative, frame);
      }
      words[c] = (word | ((word & kSignificantRows) << 15)) & ~kVisitedRows;
    }
  }
}
