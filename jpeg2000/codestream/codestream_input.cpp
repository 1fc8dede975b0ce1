/*
 * Reads and skips bytes through one shared loop and decides whether an 0xFF pair met in packet
 * data is a marker. With exclusion off, whole chunks are copied from the buffer; with it on, bytes
 * go singly through get(), and a marker code thrown there passes out of read() or skip().
 */
#include "jpeg2000/codestream/codestream_input.h"

#include <algorithm>
#include <cstring>

#include "jpeg2000/codestream/marker_codes.h"

int codestream_input::skip(int count) { return take(nullptr, count); }

int codestream_input::read(uint8_t* buffer, int count) { return take(buffer, count); }

int codestream_input::take(uint8_t* out, int count) {
  if (exhausted_ || count < 1) return 0;
  int taken = 0;
  if (exclusion_) {
    // Every byte passes the marker test.
    uint8_t byte = 0;
    while (taken < count && get(byte)) {
      if (out) out[taken] = byte;
      ++taken;
    }
    return taken;
  }
  while (taken < count) {
    if (next_ == end_ && !refill()) break;
    int chunk = std::min(count - taken, int(end_ - next_));
    if (out) std::memcpy(out + taken, next_, size_t(chunk));
    next_ += chunk;
    taken += chunk;
  }
  return taken;
}

void codestream_input::handle_marker_byte(uint8_t byte) {
  const uint16_t code = uint16_t(0xFF00 | byte);
  // Off during the look-ahead, or get() would test the length bytes as well. It stays off after a
  // throw, so the code put back can be read normally.
  exclusion_ = false;
  if (exhausted_) previous_was_ff_ = false;
  if (reject_all_) {
    putback(code);
    throw code;
  }
  if (code == kMarkerSOT || code == kMarkerSOP) {
    uint8_t high = 0, low = 0;
    if (!get(high)) {
      exhausted_ = false;
    } else if (!get(low)) {
      putback(high);
      exhausted_ = false;
    } else {
      // Last byte first, so that they are read again in their original order.
      putback(low);
      putback(high);
      const int length = (high << 8) | low;
      if (length == (code == kMarkerSOP ? 4 : 10)) {
        putback(code);
        throw code;
      }
    }
  }
  // Data after all.
  exclusion_ = true;
  previous_was_ff_ = (byte == 0xFF);
}
