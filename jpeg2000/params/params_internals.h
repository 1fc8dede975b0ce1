// What the parameter framework's sources share: the values of one declared
// attribute, and the walk over the objects an object stands above.
#pragma once

#include <cstdint>

#include "jpeg2000/params/attribute_pattern.h"
#include "jpeg2000/params/j2k_params.h"

// The values an object holds for one attribute; the object makes its
// records, one per declaration, with its first value, so that the many empty
// objects a table of tiles and components can need stay small.
struct j2k_params::attribute_record {
  int num_fields;
  int num_records;
  int capacity;         // records the value table holds
  value_entry* values;  // capacity × num_fields, record after record
  bool derived;

  value_entry& value(int record, int field) { return values[record * num_fields + field]; }
};

inline j2k_params::attribute_record* j2k_params::record_of(int attribute) const {
  return records_ ? &records_[attribute] : nullptr;
}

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
