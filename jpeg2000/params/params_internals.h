// What the parameter framework's sources share: the record of one declared
// attribute, and the walk over the objects an object stands above.
#pragma once

#include <cstdint>

#include "jpeg2000/params/attribute_pattern.h"
#include "jpeg2000/params/j2k_params.h"

// Its value table is made when the first value is set, so that the many
// empty objects a table of tiles and components can need stay small.
struct j2k_params::attribute_record {
  const char* name;
  const char* description;
  const char* pattern;
  int flags;
  int num_fields;
  int num_records = 0;
  int capacity = 0;              // records the value table holds
  value_entry* values = nullptr;  // capacity × num_fields, record after record
  bool derived = false;
  attribute_record* next = nullptr;
  uint16_t field_starts[kMaxPatternFields];

  const char* element(int field) const { return pattern + field_starts[field]; }
  value_entry& value(int record, int field) { return values[record * num_fields + field]; }
};

template <typename Visit>
void j2k_params::for_each_object_below(Visit visit) {
  // Entries are read afresh at each step: a visit may delete objects, and
  // their entries then fall back to more general ones.
  auto visit_if_specific = [&](int tile, int component) {
    j2k_params* object = entry(tile, component);
    if (object && object != this && object->is_specific(tile, component)) visit(object);
  };
  if (tile_idx_ == -1 && comp_idx_ == -1) {
    for (int t = -1; t < num_tiles_; ++t) {
      for (int c = -1; c < num_comps_; ++c) visit_if_specific(t, c);
    }
  } else if (comp_idx_ == -1) {
    for (int c = 0; c < num_comps_; ++c) visit_if_specific(tile_idx_, c);
  } else if (tile_idx_ == -1) {
    for (int t = 0; t < num_tiles_; ++t) visit_if_specific(t, comp_idx_);
  }
}
