/*
 * Rebuilds rows on demand from four child engines, undoing the horizontal and then the vertical
 * lifting. The constructor lays rows and columns out as interleaved spans, reserves the lines and
 * picks the children's scale; the first pull creates the lines. Each pull then runs rounds until
 * its row is finished: new rows are drawn from the children, lifted horizontally on arrival and
 * moved through the vertical steps. The buffers stay put while the pointers to them rotate. The
 * children are read strictly in sequence, so rows come out once each, from top to bottom.
 */
#include "jpeg2000/transform/dwt_synthesis.h"

#include <algorithm>
#include <cmath>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/coding/block_sample_decoder.h"
#include "jpeg2000/transform/j2k_kernels.h"

namespace {

// The largest a normalised sample may grow through the lifting steps before
// the children's scale is halved and restored by an up-shift at the output.
constexpr double kLargestGain = 6.0;

// Rounds towards minus infinity, where plain division rounds towards zero: -3 gives -((1 + 3) / 2)
// = -2, not -1.
int64_t floor_half(int64_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

[[noreturn]] void report_inconsistent_geometry() {
  report_core_error("A resolution's region does not lie within what its subbands rebuild.");
}

// One lifting step over `n` samples of `target`, from `a` and `b` at the
// given offsets, in the arithmetic of the lines' form.
void apply_step(const lifting_step& step, bool reversible, bool sixteen_bit, sample_line& target,
                const sample_line& a, int a_offset, const sample_line& b, int b_offset, int n) {
  if (sixteen_bit) {
    int16_t* x = target.words16();
    const int16_t* pa = a.words16() + a_offset;
    const int16_t* pb = b.words16() + b_offset;
    if (reversible) {
      lift_reversible(step, x, pa, pb, n);
    } else {
      lift_fixed(step, x, pa, pb, n);
    }
  } else if (reversible) {
    lift_reversible(step, target.words32(), a.words32() + a_offset, b.words32() + b_offset, n);
  } else {
    lift_float(step, target.floats(), a.floats() + a_offset, b.floats() + b_offset, n);
  }
}

// Copies the end samples one place outwards, the symmetric extension of the
// interleaved row.
void extend_ends(sample_line& line, int count, bool sixteen_bit) {
  // The line needs a spare sample on each side of its `count` samples. Floating-point samples move
  // as 32-bit words, which keeps their bits unchanged.
  if (sixteen_bit) {
    int16_t* s = line.words16();
    s[-1] = s[0];
    s[count] = s[count - 1];
  } else {
    int32_t* s = line.words32();
    s[-1] = s[0];
    s[count] = s[count - 1];
  }
}

// Serves only the reversible path, where samples are integers. The shift rounds down, so -3
// becomes -2.
void halve(sample_line& line, int count, bool sixteen_bit) {
  if (sixteen_bit) {
    int16_t* s = line.words16();
    for (int i = 0; i < count; ++i) s[i] = int16_t(s[i] >> 1);
  } else {
    int32_t* s = line.words32();
    for (int i = 0; i < count; ++i) s[i] = s[i] >> 1;
  }
}

template <typename T>
void interleave_into(const T* __restrict first, const T* __restrict second, T* __restrict out,
                     int pairs) {
  for (int i = 0; i < pairs; ++i) {
    out[2 * i] = first[i];
    out[2 * i + 1] = second[i];
  }
}

}  // namespace

// Low sample n sits at position 2n and high sample n at 2n + 1. Low samples 3 to 4 and high
// samples 2 to 3 thus cover 6, 8 and 5, 7, a span from 5 to 8. An empty half adds nothing to the
// span.
dwt_synthesis::span dwt_synthesis::interleave(int low_pos, int low_size, int high_pos,
                                              int high_size) {
  span s;
  s.low_first = low_pos;
  s.low_count = std::max(low_size, 0);
  s.high_first = high_pos;
  s.high_count = std::max(high_size, 0);
  int64_t first = INT64_MAX, last = INT64_MIN;
  if (s.low_count > 0) {
    first = 2 * int64_t(low_pos);
    last = 2 * (int64_t(low_pos) + s.low_count - 1);
  }
  if (s.high_count > 0) {
    first = std::min(first, 2 * int64_t(high_pos) + 1);
    last = std::max(last, 2 * (int64_t(high_pos) + s.high_count - 1) + 1);
  }
  // Two empty halves leave first above last and are refused. The margin below INT32_MAX lets the
  // row counter step past the last row without overflow.
  if (first > last || first < INT32_MIN || last > INT32_MAX - 4) report_inconsistent_geometry();
  s.first = int(first);
  s.last = int(last);
  return s;
}

dwt_synthesis::dwt_synthesis(resolution_handle resolution, sample_allocator* allocator,
                             bool sixteen_bit, float normalisation)
    : reversible_(resolution.get_reversible()), sixteen_bit_(sixteen_bit) {
  j2k_kernels kernels(resolution.get_kernel_id(), reversible_);
  float low_scale = 1, high_scale = 1;
  const float* factors = kernels.get_lifting_factors(steps_, low_scale, high_scale);
  const int* downshifts = kernels.lifting_downshifts();
  for (int s = 0; s < steps_; ++s) {
    lifting_step& step = lifting_[s];
    // Steps are numbered in analysis order, so step 0 updates the high-pass samples and the
    // parities alternate from there. Synthesis runs them from the last down to 0.
    step.parity = s % 2 == 0 ? 1 : 0;
    step.lambda = factors[s];
    if (reversible_) {
      step.downshift = downshifts[s];
      // Rounds to the nearest integer: the 5/3 factors -0.5 and 0.25 with downshifts 1 and 2
      // become -1 and 1.
      step.factor = int32_t(std::floor(double(factors[s]) * double(1 << step.downshift) + 0.5));
    } else {
      step.lambda16 = int32_t(std::floor(double(factors[s]) * 65536 + 0.5));
    }
  }

  const RegionDims region = resolution.get_region();
  // An empty region leaves `empty_` set and the children unbuilt, so pull must return before it
  // touches any of them.
  if (region.is_empty()) return;
  const resolution_handle lower = resolution.access_next();
  const RegionDims low = lower.get_region();
  // The HH band is high-pass in both directions, so its region alone gives the high-pass extent of
  // the rows and of the columns.
  const RegionDims high = resolution.access_subband(3).get_band_region();
  rows_ = interleave(low.pos.y, low.size.y, high.pos.y, high.size.y);
  columns_ = interleave(low.pos.x, low.size.x, high.pos.x, high.size.x);
  if (region.pos.y < rows_.first || int64_t(region.pos.y) + region.size.y - 1 > rows_.last ||
      region.pos.x < columns_.first || int64_t(region.pos.x) + region.size.x - 1 > columns_.last) {
    report_inconsistent_geometry();
  }
  empty_ = false;
  next_output_row_ = region.pos.y;
  next_synthesis_row_ = rows_.first;
  first_output_column_ = region.pos.x;
  output_width_ = region.size.x;
  for (row_pair& pair : pairs_) reserve_pair(pair, allocator);
  for (int s = 0; s < steps_; ++s) reserve_pair(held_[s], allocator);

  // Children's scale: irreversible samples are kept small enough for 16-bit
  // fixed point through every lifting step.
  float ll = normalisation, hl = normalisation, lh = normalisation, hh = normalisation;
  if (!reversible_) {
    const bool single_row = rows_.first == rows_.last;
    const bool single_column = columns_.first == columns_.last;
    const int level = resolution.get_dwt_level();
    double low_below = 1, high_below = 0, low_gain = 1, high_gain = 0;
    // Both calls fill the same gain storage inside `kernels`. The one for this level must come
    // last, since `step_gains` points into that storage; of the first call only `low_below` is
    // used.
    kernels.get_bibo_gains(level - 1, low_below, high_below);
    const double* step_gains = kernels.get_bibo_gains(level, low_gain, high_gain);
    const double n = normalisation;
    double largest = n;
    // A direction with a single row or column runs no lifting, so it gets neither the kernel's
    // scales nor a share in the gain. In HL the rows are low-pass and the columns high-pass; LH is
    // the reverse.
    if (!single_row) {
      ll = hl = float(n / low_scale);
      lh = hh = float(n / high_scale);
      for (int s = 0; s < steps_ && step_gains; ++s) {
        largest = std::max(largest, n * low_below * step_gains[s]);
      }
    }
    if (!single_column) {
      ll /= low_scale;
      lh /= low_scale;
      hl /= high_scale;
      hh /= high_scale;
      // The gains include the kernel's scales, while the lifting works on unscaled samples, so the
      // scales are divided out again.
      const double band_gain = std::max(low_gain / low_scale, high_gain / high_scale);
      for (int s = 0; s < steps_ && step_gains; ++s) {
        largest = std::max(largest, n * band_gain * step_gains[s]);
      }
    }
    // A largest gain of 13 is halved to 6.5 and then 3.25, so `up_shift_` becomes 2 and the output
    // is multiplied by 4. All four bands must shrink together, or they would no longer match in
    // the lifting.
    while (largest > kLargestGain) {
      largest /= 2;
      ll /= 2;
      hl /= 2;
      lh /= 2;
      hh /= 2;
      ++up_shift_;
    }
  }

  // Resolution 1 rests directly on the LL band; any higher one builds another engine of this
  // class, down to that point.
  if (resolution.get_res_level() == 1) {
    low_source_ = make_engine<block_sample_decoder>(lower.access_subband(0), allocator, sixteen_bit, ll);
  } else {
    low_source_ = make_engine<dwt_synthesis>(lower, allocator, sixteen_bit, ll);
  }
  hl_ = make_engine<block_sample_decoder>(resolution.access_subband(1), allocator, sixteen_bit, hl);
  lh_ = make_engine<block_sample_decoder>(resolution.access_subband(2), allocator, sixteen_bit, lh);
  hh_ = make_engine<block_sample_decoder>(resolution.access_subband(3), allocator, sixteen_bit, hh);
}

void dwt_synthesis::reserve_pair(row_pair& pair, sample_allocator* allocator) {
  pair.low.pre_create(allocator, columns_.low_count, reversible_, sixteen_bit_);
  pair.high.pre_create(allocator, columns_.high_count, reversible_, sixteen_bit_);
}

void dwt_synthesis::create_lines() {
  for (row_pair& pair : pairs_) {
    pair.low.create();
    pair.high.create();
    pair.valid = false;
  }
  for (int s = 0; s < steps_; ++s) {
    held_[s].low.create();
    held_[s].high.create();
    held_[s].valid = false;
  }
  lines_created_ = true;
}

// Past the last row the pair is only marked invalid, which the vertical steps read as a missing
// neighbour. Otherwise an even row takes its halves from the low source and HL, an odd row from LH
// and HH. A child holds only rows of one parity, so the counter must rise one row at a time to
// keep the children in step.
void dwt_synthesis::synthesise_row(row_pair* pair) {
  if (next_synthesis_row_ > rows_.last) {
    pair->valid = false;
    return;
  }
  pair->valid = true;
  pair->row = next_synthesis_row_++;
  const bool odd = (pair->row & 1) != 0;
  (odd ? lh_ : low_source_)->pull(pair->low);
  (odd ? hh_ : hl_)->pull(pair->high);
  lift_row(*pair);
}

void dwt_synthesis::lift_row(row_pair& pair) {
  const int first_parity = columns_.first & 1;
  if (columns_.first == columns_.last) {
    // One column runs no lifting: a reversible high-pass sample is halved,
    // anything else was already scaled by the single-column normalisation.
    if (reversible_ && first_parity == 1) halve(pair.high, 1, sixteen_bit_);
    return;
  }
  for (int s = steps_ - 1; s >= 0; --s) {
    const lifting_step& step = lifting_[s];
    sample_line& target = step.parity ? pair.high : pair.low;
    sample_line& source = step.parity ? pair.low : pair.high;
    const int target_count = step.parity ? columns_.high_count : columns_.low_count;
    const int source_count = step.parity ? columns_.low_count : columns_.high_count;
    // Repeated for each step, because the step before has just changed the samples that are now
    // the source.
    extend_ends(source, source_count, sixteen_bit_);
    // If the row starts with a target sample, its left neighbour is the extended sample at -1.
    // Otherwise target 0 lies between sources 0 and 1: in a row starting at 0, high sample 0 at
    // position 1 has low samples 0 and 1 at positions 0 and 2.
    const int offset = first_parity == step.parity ? -1 : 0;
    apply_step(step, reversible_, sixteen_bit_, target, source, offset, source, offset + 1,
               target_count);
  }
}

void dwt_synthesis::lift_vertically(const lifting_step& step, row_pair& target,
                                    const row_pair* above, const row_pair* below) {
  // At the top or bottom edge the one neighbour present stands in for both, the vertical form of
  // the symmetric extension. With neither, the row stays as it is.
  if (!above) above = below;
  if (!below) below = above;
  if (!above) return;
  apply_step(step, reversible_, sixteen_bit_, target.low, above->low, 0, below->low, 0,
             columns_.low_count);
  apply_step(step, reversible_, sixteen_bit_, target.high, above->high, 0, below->high, 0,
             columns_.high_count);
}

void dwt_synthesis::pull(sample_line& line) {
  if (empty_ || line.width() == 0) return;
  if (!lines_created_) create_lines();
  const int row = next_output_row_;
  // A reference to the pointer, not a copy: the rounds below rotate `even_` and `odd_`, and the
  // loop condition must see the new buffers.
  row_pair*& target = (row & 1) ? odd_ : even_;
  if (rows_.first == rows_.last) {
    synthesise_row(target);
    if (reversible_ && (row & 1)) {
      halve(target->low, columns_.low_count, sixteen_bit_);
      halve(target->high, columns_.high_count, sixteen_bit_);
    }
  } else {
    // Each round synthesises up to two rows and runs every step once; the
    // requested row is complete within a few rounds of its synthesis.
    int rounds_past_end = 0;
    while (!(target->valid && target->row == row)) {
      if (next_synthesis_row_ > rows_.last && ++rounds_past_end > steps_ + 2) {
        report_inconsistent_geometry();
      }
      const int last_parity = lifting_[steps_ - 1].parity;
      // When the span starts at an odd row, the first round has no even row, and the odd one goes
      // in alone.
      if (last_parity == (next_synthesis_row_ & 1)) {
        synthesise_row(even_);
      } else {
        even_->valid = false;
      }
      synthesise_row(odd_);
      for (int s = steps_ - 1; s >= 0; --s) {
        if (even_->valid) {
          lift_vertically(lifting_[s], *even_, held_pairs_[s]->valid ? held_pairs_[s] : nullptr,
                          odd_->valid ? odd_ : nullptr);
        }
        // The step keeps the lower row as the upper neighbour for its next round, and the row it
        // held becomes the next step's target. With two steps from row 0, round one lifts row 0;
        // round two lifts row 2 between 1 and 3, then row 1 between 0 and 2, and leaves rows 0 and
        // 1 finished in `even_` and `odd_`.
        row_pair* previous = held_pairs_[s];
        held_pairs_[s] = odd_;
        odd_ = even_;
        even_ = previous;
      }
    }
  }
  output(*target, line);
  ++next_output_row_;
}

void dwt_synthesis::output(const row_pair& pair, sample_line& line) {
  const int64_t column = first_output_column_;
  const bool starts_low = (column & 1) == 0;
  // For column 5 the first sample is high 2 and the next low 3; with both halves starting at 2 the
  // indices are 0 and 1. From an even column both halves start at column / 2.
  const int64_t low_index = (starts_low ? column / 2 : floor_half(column + 1)) - columns_.low_first;
  const int64_t high_index = (starts_low ? column / 2 : floor_half(column - 1)) - columns_.high_first;
  // Rounds up to whole pairs: a width of 5 writes 6 samples, so the line needs room for one more.
  const int pairs = (std::min(line.width(), output_width_) + 1) / 2;
  if (sixteen_bit_) {
    const int16_t* low = pair.low.words16() + low_index;
    const int16_t* high = pair.high.words16() + high_index;
    int16_t* out = line.words16();
    interleave_into(starts_low ? low : high, starts_low ? high : low, out, pairs);
    if (up_shift_ > 0) {
      const int32_t scale = 1 << up_shift_;
      for (int i = 0; i < 2 * pairs; ++i) out[i] = int16_t(int32_t(out[i]) * scale);
    }
  } else {
    const int32_t* low = pair.low.words32() + low_index;
    const int32_t* high = pair.high.words32() + high_index;
    int32_t* out = line.words32();
    interleave_into(starts_low ? low : high, starts_low ? high : low, out, pairs);
    if (up_shift_ > 0) {
      // Only the irreversible path sets `up_shift_`, so these 32-bit words are floating-point
      // samples.
      const float scale = std::ldexp(1.0f, up_shift_);
      float* values = line.floats();
      for (int i = 0; i < 2 * pairs; ++i) values[i] *= scale;
    }
  }
}
