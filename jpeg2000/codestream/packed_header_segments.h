// The PPM segments of a main header, or the PPT segments of a tile-part
// header, in index order; each tile-part takes its share of packed packet
// headers from the front.
#pragma once

#include "base/memory_manager.h"
#include "jpeg2000/codestream/segment_list.h"

class packed_header_input;

class packed_header_segments : public ManagedObject {
 public:
  packed_header_segments() = default;
  packed_header_segments(const packed_header_segments&) = delete;
  packed_header_segments& operator=(const packed_header_segments&) = delete;

  // Adds the segment the reader holds.
  void add(const marker_reader& reader);
  // Moves one tile-part's packed headers into `dest`.
  void transfer_tpart(packed_header_input* dest);
  // Discards one tile-part's packed headers.
  void skip_tpart();
  void drop_first() { segments_.drop_first(); }
  bool is_ppm() const { return is_ppm_; }

 private:
  // PPM: the tile-part's Nppm; PPT: everything left.
  uint32_t tpart_amount(bool may_straddle);
  // Hands on (or drops, without `dest`) up to `amount` bytes.
  uint32_t move_bytes(uint32_t amount, packed_header_input* dest);
  void drop_spent_records();
  void take_tpart(packed_header_input* dest, bool may_straddle);

  bool is_ppm_ = false;
  segment_list segments_;
};
