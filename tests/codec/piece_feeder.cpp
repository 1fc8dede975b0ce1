/*
 * Builds each window from the decoder's leftover bytes and the next piece, keeping next_ as the
 * file offset of the first byte not yet handed out.
 */
#include "tests/codec/piece_feeder.h"

#include <algorithm>

namespace kqtest {

bool PieceFeeder::Refill(const uint8_t* unused, uint32_t unused_size) {
  if (next_ >= file_.size()) return false;
  const size_t piece = piece_ ? piece_ : file_.size();
  const size_t end = size_t(std::min<uint64_t>(file_.size(), next_ + piece));
  // A copy, because `unused` may point into window_, which is replaced below.
  Bytes window(unused, unused + unused_size);
  window.insert(window.end(), file_.begin() + long(next_), file_.begin() + long(end));
  window_ = std::move(window);
  // Must run before next_ moves on: with next_ at 100 and 10 unused bytes the window starts at 90.
  window_position_ = uint32_t(next_ - unused_size);
  next_ = end;
  return true;
}

void PieceFeeder::SeekTo(uint64_t offset) {
  next_ = offset;
  window_.clear();
}

}  // namespace kqtest
