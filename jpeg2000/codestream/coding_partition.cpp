/*
 * Halves a region into a subband or finds the partition cells it touches, one axis at a time. Both
 * region functions hand y and x to a span helper, which rounds the two edges of the interval and
 * stores the start and the difference; the helpers hold no state.
 */
#include "jpeg2000/codestream/coding_partition.h"

#include "jpeg2000/codestream/messages.h"

namespace {

// Samples of the parent at positions p with p - h even fall into the band
// (h = 1 for high-pass): first = ceil((p - h) / 2), end likewise.
void band_span(int64_t position, int64_t size, int64_t high, int64_t extension, int32_t& first,
               int32_t& band_size) {
  // For [5, 9) without extension, the low band gets 3 with size 2 (samples 6 and 8) and the high
  // band 2 with size 2 (samples 5 and 7). The shift also rounds negative positions down.
  const int64_t begin = (position - extension - high + 1) >> 1;
  const int64_t end = (position + size + extension - high + 1) >> 1;
  first = int32_t(begin);
  band_size = int32_t(end > begin ? end - begin : 0);
}

// Plain division truncates toward zero, so negatives are rounded by hand: -5 over 4 gives -2. The
// divisor must be positive.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

void cell_span(int64_t position, int64_t size, int64_t origin, int64_t cell, int32_t& first,
               int32_t& count) {
  const int64_t begin = floor_div(position - origin, cell);
  first = int32_t(begin);
  // Positions [5, 15) with cells of 4 from origin 0 meet cells 1 to 3, so the count is 3.
  count = size > 0 ? int32_t(ceil_div(position + size - origin, cell) - begin) : 0;
}

bool is_power_of_two(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

}  // namespace

RegionDims subband_region(const RegionDims& parent, bool high_y, bool high_x,
                          RegionCoords extension) {
  RegionDims band;
  band_span(parent.pos.y, parent.size.y, high_y, extension.y, band.pos.y, band.size.y);
  band_span(parent.pos.x, parent.size.x, high_x, extension.x, band.pos.x, band.size.x);
  return band;
}

RegionDims partition_index_range(const RegionDims& region, const RegionDims& partition) {
  RegionDims range;
  cell_span(region.pos.y, region.size.y, partition.pos.y, partition.size.y, range.pos.y,
            range.size.y);
  cell_span(region.pos.x, region.size.x, partition.pos.x, partition.size.x, range.pos.x,
            range.size.x);
  return range;
}

void check_coding_partition(const RegionDims& partition) {
  auto origin_ok = [](int32_t origin) { return origin == 0 || origin == 1; };
  if (!origin_ok(partition.pos.y) || !origin_ok(partition.pos.x)) {
    report_core_error(
        "Coding partitions (code-blocks and precinct partitions) must have origin coordinates "
        "equal to 1 or 0 only!");
  }
  if (!is_power_of_two(partition.size.y) || !is_power_of_two(partition.size.x)) {
    report_core_error(
        "Coding partitions (namely, code-block and precinct partitions) must have exact "
        "power-of-2 dimensions!");
  }
}

int log2_ceiling(int64_t value) {
  // The cap at 62 keeps the shift inside a signed 64-bit value; 5 gives 3.
  int n = 0;
  while (n < 62 && (int64_t(1) << n) < value) ++n;
  return n;
}
