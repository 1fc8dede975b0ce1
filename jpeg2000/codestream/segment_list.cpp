/*
 * Keeps a singly linked list sorted by index byte, whose records belong to the list until they are
 * taken out.
 */
#include "jpeg2000/codestream/segment_list.h"

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"

segment_list::~segment_list() {
  while (first_) drop_first();
}

void segment_list::insert_copy(const marker_reader& reader, const char* duplicate_error) {
  const int index = reader.body()[0];
  segment_record** place = &first_;
  segment_record* in_front = nullptr;
  while (*place && (*place)->index <= index) {
    in_front = *place;
    place = &(*place)->next;
  }
  // The walk also passes equal indices, so a duplicate can be just the last record passed.
  if (in_front && in_front->index == index) report_core_error(duplicate_error);
  segment_record* record = j2k_check_made(new segment_record);
  try {
    record->marker.copy(reader);
  } catch (...) {
    // The record is not linked yet, so the destructor would miss it.
    delete record;
    throw;
  }
  record->index = index;
  record->next = *place;
  *place = record;
}

segment_record* segment_list::take_first() {
  segment_record* taken = first_;
  if (taken) first_ = taken->next;
  return taken;
}
