/*
 * Serves reads from a string through one position, which reads advance, a seek moves and a bin
 * selection sets back to 0 by swapping in that bin's bytes.
 */
#include "tests/support/j2k_memory_source.h"

#include <algorithm>
#include <cstring>

namespace kqtest {

int j2k_memory_source::query_capabilities() {
  return kJ2kSourceSequential | (seekable_ ? kJ2kSourceSeekable : 0);
}

int j2k_memory_source::read(uint8_t* buffer, int count) {
  if (count <= 0) return 0;
  // The position never passes the end, so the subtraction cannot wrap; at the end it gives 0 and
  // read returns 0.
  const size_t delivered = std::min(size_t(count), bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, delivered);
  position_ += delivered;
  return int(delivered);
}

bool j2k_memory_source::seek(int offset) {
  if (!seekable_ || offset < 0 || size_t(offset) > bytes_.size()) return false;
  position_ = size_t(offset);
  return true;
}

bool j2k_caching_memory_source::SelectBin(const std::vector<std::string>& bins, int index) {
  // Refused before Replace, so the current bytes and position stay as they were.
  if (index < 0 || size_t(index) >= bins.size()) return false;
  Replace(bins[size_t(index)]);
  return true;
}

bool j2k_caching_memory_source::select_tile_header_bin(int tile_number, int) {
  return SelectBin(tile_header_bins_, tile_number);
}

bool j2k_caching_memory_source::select_precinct_bin(int precinct_id) {
  return SelectBin(precinct_bins_, precinct_id);
}

}  // namespace kqtest
