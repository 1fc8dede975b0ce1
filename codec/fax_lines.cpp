#include "codec/fax_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/memory_manager.h"

namespace {

// A first list is this long unless the row is shorter: most rows never
// need it to grow.
constexpr int64_t kFirstCapacity = 1024;

}  // namespace

FaxChangeList::~FaxChangeList() { MemFree(positions_); }

bool FaxChangeList::Reserve(int64_t entries) {
  if (entries <= capacity_) return true;
  auto* grown = static_cast<int32_t*>(MemAlloc(size_t(entries) * sizeof(int32_t)));
  if (!grown) return false;
  if (count_ > 0) std::memcpy(grown, positions_, size_t(count_) * sizeof(int32_t));
  MemFree(positions_);
  positions_ = grown;
  capacity_ = entries;
  return true;
}

bool FaxChangeList::ReserveWholeRow(int32_t width) { return Reserve(int64_t{width} + kEnds); }

bool FaxChangeList::SetWhite(int32_t width) {
  count_ = 0;
  width_ = width;
  if (!Reserve(std::min<int64_t>(width, kFirstCapacity) + kEnds)) return false;
  std::fill_n(positions_, kEnds, width);
  return true;
}

bool FaxChangeList::Take(const uint8_t* line, int32_t width) {
  if (!SetWhite(width)) return false;
  const int64_t row_bytes = (int64_t{width} + 7) >> 3;
  uint64_t previous = 1;  // the white before the row
  for (int64_t index = 0; index < row_bytes; index += 8) {
    // Room for the changes this word can add, doubling as rows demand.
    const int64_t needed = std::min<int64_t>(count_ + 64, width) + kEnds;
    if (needed > capacity_ &&
        !Reserve(std::min<int64_t>(std::max(needed, 2 * capacity_), int64_t{width} + kEnds))) {
      SetWhite(width);
      return false;
    }
    const uint64_t word = FaxLoadPixels(line, index, row_bytes);
    // A bit of `changes` is set where a pixel differs from the one before.
    uint64_t changes = word ^ (word >> 1 | previous << 63);
    previous = word & 1;
    const int64_t first = index * 8;
    if (width - first < 64) changes &= ~(~uint64_t{0} >> (width - first));
    while (changes) {
      const int skip = __builtin_clzll(changes);
      positions_[count_++] = int32_t(first + skip);
      changes ^= uint64_t{1} << 63 >> skip;
    }
  }
  std::fill_n(positions_ + count_, kEnds, width);
  return true;
}

void FaxChangeList::Recorded(int64_t count, int32_t width) {
  count_ = count;
  width_ = width;
  std::fill_n(positions_ + count_, kEnds, width);
}

void FaxChangeList::Swap(FaxChangeList& other) {
  std::swap(positions_, other.positions_);
  std::swap(capacity_, other.capacity_);
  std::swap(count_, other.count_);
  std::swap(width_, other.width_);
}
