// The code-stream input over a compressed source: loads of at most 512
// bytes, bounded by a limit, with skipping by seeking where the source can,
// and the data-bins of a caching source.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/codestream_input.h"

class j2k_compressed_source;

// Where a source input stands, to come back to after reading elsewhere.
struct input_place {
  int64_t address = 0;
  int limit = 0;
  bool exhausted = false;
  bool limit_reached = false;
};

class source_input : public codestream_input {
 public:
  // The source stays the caller's; the input never closes it.
  explicit source_input(j2k_compressed_source* source);

  int skip(int count) override;
  // A negative address selects cached precinct data-bin -1 - address;
  // otherwise the input moves to the source offset, exhausted at the limit.
  void seek(int address);
  // One past the highest address consumed; 0 while reading a data-bin.
  int get_bytes_read();
  // Reads the tile's header data-bin of a caching source; false when the
  // cache has none (the input is then exhausted).
  bool select_tile_header(int tile_number, int tile_count);

  int capabilities() const { return capabilities_; }
  int limit() const { return limit_; }
  void set_limit(int limit) { limit_ = limit; }
  // Bounds the input at `limit` (a tile-part's end): bytes there and
  // beyond, loaded already or not, stay out of reach until a later bound
  // moves the limit on; then the input is readable again, unless the
  // source or an EOC ended it.
  void bound(int limit);
  // Exhausted because the limit was reached, not the data's end.
  bool at_limit() const { return exhausted_ && limit_reached_; }
  // Reading a span elsewhere (a precinct at its address) and coming back:
  // the span's bytes alone are in reach until `return_to`.
  input_place place() const { return {current_address(), limit_, exhausted_, limit_reached_}; }
  void confine(int address, int end);
  void return_to(const input_place& place);
  int64_t address() const { return current_address(); }
  // While a suspend position is set, loaded bytes count as suspended rather
  // than against the limit (the tile-part and packet readers set it).
  void set_suspend_position(uint8_t* position) { suspend_position_ = position; }
  uint8_t* next_byte() { return next_; }
  int64_t suspended_bytes() const { return suspended_bytes_; }
  // A word of the packet reader's, cleared by every refill that is not
  // suspended.
  int refill_marker() const { return refill_marker_; }
  void set_refill_marker(int value) { refill_marker_ = value; }

 protected:
  bool refill() override;

 private:
  int64_t current_address() const {
    return int64_t(start_address_) + (next_ - buffer_) - kPushbackBytes;
  }
  void drop_buffer() {
    empty_buffer();
    loaded_end_ = end_;
  }
  // Loads up to `count` bytes at the load position; none marks the end.
  bool load(int64_t count);
  // Empties the buffer and moves the source to `address`.
  void move_source(int address);

  j2k_compressed_source* source_;
  int capabilities_;
  int start_address_ = 0;
  int limit_ = 0x3FFFFFFF;
  int highest_consumed_ = -1;
  int64_t suspended_bytes_ = 0;
  uint8_t* suspend_position_ = nullptr;
  int refill_marker_ = 0;
  bool reading_cached_bin_ = false;
  bool limit_reached_ = false;
  // Loaded bytes that a bound keeps out of reach lie from end_ to here.
  uint8_t* loaded_end_ = nullptr;
};
