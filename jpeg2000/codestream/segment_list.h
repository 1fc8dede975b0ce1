// Copies of marker segments kept in the order of their index byte (Zppm,
// Zppt or Ztlm), for the PPM/PPT collector and the TLM index.
#pragma once

#include "base/memory_manager.h"
#include "jpeg2000/codestream/marker_reader.h"

struct segment_record : ManagedObject {
  marker_reader marker;
  segment_record* next = nullptr;
  int index = 0;          // the first body byte
  int read_position = 1;  // PPM and PPT: just after the index byte
  int unread() const { return marker.length() - read_position; }
};

class segment_list {
 public:
  segment_list() = default;
  segment_list(const segment_list&) = delete;
  segment_list& operator=(const segment_list&) = delete;
  ~segment_list();

  // Copies the segment that `reader` holds (its body not empty) behind every
  // record of an equal or smaller index; an equal index already present is
  // the error `duplicate_error`.
  void insert_copy(const marker_reader& reader, const char* duplicate_error);
  segment_record* first() const { return first_; }
  // Unlinks the first record; the caller frees it.
  segment_record* take_first();
  void drop_first() { delete take_first(); }

 private:
  segment_record* first_ = nullptr;
};
