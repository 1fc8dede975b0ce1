/*
 * Turns code-space ranges into lookup tables. Set replaces all earlier ranges, filling one flag
 * per one- or two-byte code and keeping other ranges in a list; Contains then answers short codes
 * by index and searches the list for the rest. Before Set, or after Clear, no code is contained.
 */
#include "pdf/page/cmap_code_space.h"

namespace {

// The extra cell takes the mark at high + 1 when high is 255, without a bounds test.
constexpr int kSide = 257;  // byte values and one past them

}  // namespace

void CMapCodeSpace::Clear() {
  long_ranges_.clear();
  short_codes_.clear();
}

void CMapCodeSpace::Set(std::vector<Range, ManagedAllocator<Range>> ranges) {
  Clear();
  // Difference arrays mark each range in constant time, however many there
  // are; prefix sums then give each code's count of ranges.
  std::vector<int32_t, ManagedAllocator<int32_t>> one(kSide), two(kSide * kSide);
  for (const Range& range : ranges) {
    bool empty = false;
    for (int i = 0; i < range.byte_count; ++i) empty |= range.low[i] > range.high[i];
    if (empty) continue;
    if (range.byte_count == 1) {
      ++one[range.low[0]];
      --one[range.high[0] + 1];
    } else if (range.byte_count == 2) {
      // Four corner marks describe a rectangle: for 81 40 to 9F FC, +1 at (81, 40), -1 at (81,
      // FD), -1 at (A0, 40) and +1 at (A0, FD).
      const int top = range.low[0] * kSide, bottom = (range.high[0] + 1) * kSide;
      ++two[top + range.low[1]];
      --two[top + range.high[1] + 1];
      --two[bottom + range.low[1]];
      ++two[bottom + range.high[1] + 1];
    } else {
      long_ranges_.push_back(range);
    }
  }
  short_codes_.assign(256 + 65536, 0);
  int32_t running = 0;
  for (int b = 0; b < 256; ++b) short_codes_[b] = (running += one[b]) > 0;
  for (int b0 = 0; b0 < 256; ++b0) {
    for (int b1 = 0; b1 < 256; ++b1) {
      // Summed in place: the cells above and to the left are already totals, and their common
      // part, counted twice, is taken off once.
      int32_t& cell = two[b0 * kSide + b1];
      if (b0 > 0) cell += two[(b0 - 1) * kSide + b1];
      if (b1 > 0) cell += two[b0 * kSide + b1 - 1];
      if (b0 > 0 && b1 > 0) cell -= two[(b0 - 1) * kSide + b1 - 1];
      short_codes_[256 + (b0 << 8 | b1)] = cell > 0;
    }
  }
}

bool CMapCodeSpace::Contains(const uint8_t* bytes, int count) const {
  if (short_codes_.empty()) return false;
  if (count == 1) return short_codes_[bytes[0]] != 0;
  if (count == 2) return short_codes_[256 + (bytes[0] << 8 | bytes[1])] != 0;
  for (const Range& range : long_ranges_) {
    if (range.byte_count != count) continue;
    int i = 0;
    while (i < count && bytes[i] >= range.low[i] && bytes[i] <= range.high[i]) ++i;
    if (i == count) return true;
  }
  return false;
}
