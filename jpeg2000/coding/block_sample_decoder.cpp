/*
 * Decodes a subband one row of code-blocks at a time and hands it out line by line. The
 * constructor reads the band's geometry and reserves line storage, the first pull creates the
 * lines, and a pull that finds the current row used up has decode_block_row refill them. Each
 * block is opened, decoded, dequantised into its columns and closed before the next one. The
 * sample form, set by reversible_ and sixteen_bit_, is chosen in dequantise.
 */
#include "jpeg2000/coding/block_sample_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/coding/sample_allocator.h"

namespace {

// Must enter the width alike when lines are reserved and when they are created.
constexpr int kSpareSamples = 3;

[[noreturn]] void report_insufficient_precision() {
  report_core_error(
      "Insufficient implementation precision available for true reversible processing!");
}

// A sign-magnitude word as a signed value.
inline int64_t signed_value(uint32_t word) {
  const int64_t magnitude = word & 0x7FFFFFFF;
  return (word >> 31) ? -magnitude : magnitude;
}

// Moves the background samples of a block coded with an ROI up-shift back
// to their planes: those with no magnitude bit at or above bit 31 - K_max.
void undo_roi_shift(uint32_t* samples, uint64_t count, int k_max, int shift) {
  // With K_max 10 the threshold is 2^21, so a magnitude of 0x180000 is background, and a shift of
  // 10 takes it to 0x60000000.
  if (k_max >= 31) return;  // no sample is background
  const uint32_t background_below = 1u << (31 - k_max);
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t magnitude = samples[i] & 0x7FFFFFFF;
    if (magnitude == 0 || magnitude >= background_below) continue;
    // The shift is done in 64 bits and masked to 31, so that no magnitude bit can spill into the
    // sign.
    const uint64_t shifted = shift >= 31 ? 0 : (uint64_t(magnitude) << shift) & 0x7FFFFFFF;
    samples[i] = (samples[i] & 0x80000000u) | uint32_t(shifted);
  }
}

}  // namespace

block_sample_decoder::block_sample_decoder(subband_handle band, sample_allocator* allocator,
                                           bool sixteen_bit, float normalisation)
    : decoder_(j2k_check_made(new code_block_decoder)), band_(band), sixteen_bit_(sixteen_bit) {
  k_max_ = band.get_K_max();
  k_max_prime_ = band.get_K_max_prime();
  reversible_ = band.get_reversible();
  step_ = band.get_delta() * normalisation;
  const RegionDims region = band.get_band_region();
  RegionDims blocks;
  RegionCoords nominal;
  band.get_valid_blocks(blocks, nominal);
  next_block_row_ = blocks.pos.y;
  first_block_column_ = blocks.pos.x;
  block_rows_left_ = blocks.size.y;
  blocks_per_row_ = blocks.size.x;
  // An empty band leaves width_ at 0 and lines_ null; pull then returns before it touches either.
  if (region.is_empty()) return;
  width_ = region.size.x;
  lines_left_ = region.size.y;
  // A band with fewer rows than a block needs no more lines than it has.
  line_count_ = std::min(band.get_block_partition().size.y, region.size.y);
  allocator_ = allocator;
  allocator->reserve(sixteen_bit, 0, int64_t(width_) + kSpareSamples, line_count_);
  lines_ = static_cast<void**>(j2k_allocate(uint64_t(line_count_), sizeof(void*), j2k_heap_entry::ex));
}

block_sample_decoder::~block_sample_decoder() {
  // Only the table of pointers is released here; the lines themselves come from the allocator.
  if (lines_) j2k_release_scratch(lines_);
}

void block_sample_decoder::create_lines() {
  for (int i = 0; i < line_count_; ++i) {
    lines_[i] = sixteen_bit_ ? static_cast<void*>(allocator_->create_16(0, int64_t(width_) + kSpareSamples))
                             : static_cast<void*>(allocator_->create_32(0, int64_t(width_) + kSpareSamples));
  }
  lines_created_ = true;
}

void block_sample_decoder::pull(sample_line& line) {
  if (line.width() == 0 || width_ == 0 || lines_left_ <= 0) return;
  if (!lines_created_) create_lines();
  // True on the first pull and whenever the current row is used up. Row heights may differ, so the
  // test uses the height of the row last decoded, not the nominal one.
  if (next_line_ == 0 || next_line_ == row_height_) decode_block_row();
  const size_t bytes = size_t(std::min(line.width(), width_)) * (sixteen_bit_ ? 2 : 4);
  std::memcpy(sixteen_bit_ ? static_cast<void*>(line.words16()) : static_cast<void*>(line.words32()),
              lines_[next_line_], bytes);
  --lines_left_;
  ++next_line_;
}

void block_sample_decoder::decode_block_row() {
  if (block_rows_left_ <= 0) {
    report_core_error("Asked for more lines of a subband than its code-blocks hold.");
  }
  if (reversible_ && k_max_ > 31) report_insufficient_precision();
  next_line_ = 0;
  row_height_ = 0;
  int column = 0;
  for (int b = 0; b < blocks_per_row_; ++b) {
    block_buffer* block = band_.open_code_block({next_block_row_, first_block_column_ + b});
    decoder_->decode(*block);
    const int rows = block->region.size.y, columns = block->region.size.x;
    if (b == 0) row_height_ = rows;
    // Every block of a row spans the same rows, and the row fits the lines.
    if (rows != row_height_ || rows > line_count_ || rows > lines_left_ ||
        columns > width_ - column) {
      // Closed before the report, which does not return, so that the block is not left open.
      band_.close_code_block(block);
      report_core_error("A row of code-blocks does not fit the subband it belongs to.");
    }
    // Has to come before the close, since it reads the samples from the block's own buffer.
    dequantise(*block, column);
    band_.close_code_block(block);
    column += columns;
  }
  ++next_block_row_;
  --block_rows_left_;
}

void block_sample_decoder::dequantise(block_buffer& block, int column) {
  const int rows = block.region.size.y, columns = block.region.size.x;
  const int stride = block.block_size.x;
  auto* samples = reinterpret_cast<uint32_t*>(block.scratch_a.data());
  // Covers the whole coded block, its height rounded up to full stripes (30 rows become 32),
  // before the wanted region is cut out of it.
  if (k_max_prime_ > k_max_) {
    undo_roi_shift(samples, uint64_t((block.block_size.y + 3) & ~3) * uint64_t(stride), k_max_,
                   k_max_prime_ - k_max_);
  }
  const uint32_t* first = samples + int64_t(block.region.pos.y) * stride + block.region.pos.x;
  // Each form has its own loops; `convert` turns one sample word.
  auto convert_rows = [&](auto* form, auto convert) {
    using sample = std::remove_pointer_t<decltype(form)>;
    for (int r = 0; r < rows; ++r) {
      const uint32_t* __restrict in = first + int64_t(r) * stride;
      sample* __restrict out = static_cast<sample*>(lines_[r]) + column;
      for (int c = 0; c < columns; ++c) out[c] = convert(in[c]);
    }
  };
  if (reversible_) {
    // Bit-plane alignment; a band without planes (K_max below 1) comes out 0.
    const int down = std::min(31 - k_max_, 31);
    // The magnitude is shifted before the sign is applied, so negatives also round towards zero.
    // With K_max 8, down is 23 and 0x02C00000, which is 5.5 × 2^23, gives 5 or -5: the midpoint
    // bit drops out.
    auto integer = [down](uint32_t word) {
      const int32_t magnitude = int32_t((word & 0x7FFFFFFF) >> down);
      return (word >> 31) ? -magnitude : magnitude;
    };
    if (sixteen_bit_) {
      // The null pointer only carries the sample type to convert_rows and is never dereferenced.
      convert_rows(static_cast<int16_t*>(nullptr), [&](uint32_t word) { return int16_t(integer(word)); });
    } else {
      convert_rows(static_cast<int32_t*>(nullptr), integer);
    }
  } else if (sixteen_bit_) {
    // The step, the bit-plane alignment and the fixed-point scale in one
    // multiplier, kept small enough that the 64-bit product cannot overflow.
    double exact = std::ldexp(double(step_), k_max_ + 14) + 0.5;
    // Written as a negated test so that a NaN also becomes 0.
    if (!(exact > 0)) exact = 0;
    // The rounded sample is at most 2^15 in magnitude, so the product stays within 2^62.
    const int64_t multiplier = int64_t(std::min(exact, 0x1p47));
    convert_rows(static_cast<int16_t*>(nullptr), [multiplier](uint32_t word) {
      // The result has 13 fraction bits. With a step of 1/128 and K_max 8 the multiplier is 2^15;
      // a sample of 3.5 × 2^23 rounds to 448 and comes out as 224, which is 3.5/128 × 8192.
      return int16_t((((signed_value(word) + 0x8000) >> 16) * multiplier + 0x8000) >> 16);
    });
  } else {
    // Undoes the bit-plane alignment and applies the step in one factor. Unlike the reversible
    // path it keeps the midpoint: 3.5 × 2^23 with K_max 8 gives 3.5 steps.
    const float scale = float(std::ldexp(double(step_), k_max_ - 31));
    convert_rows(static_cast<float*>(nullptr),
                 [scale](uint32_t word) { return float(signed_value(word)) * scale; });
  }
}
