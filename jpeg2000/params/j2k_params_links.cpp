// How the parameter objects of one code-stream are linked: the cluster
// list, each cluster's table of objects by tile and component, instance
// chains, dispatch of marker segments, and destruction.
#include <cstring>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/j2k_params.h"
#include "jpeg2000/params/params_internals.h"

// An object not yet linked is a complete cluster of its own: `refs_` points at the single entry
// `own_entry_`, which names the object. main_object() and first_cluster() therefore work before
// link() is called.
j2k_params::j2k_params(const char* cluster_name, bool allow_tiles, bool allow_components,
                       bool allow_instances, bool unused_flag)
    : cluster_name_(cluster_name),
      allow_tiles_(allow_tiles),
      allow_components_(allow_components),
      allow_instances_(allow_instances),
      first_cluster_(this),
      refs_(&own_entry_),
      own_entry_(this),
      first_inst_(this),
      last_inst_(this) {}

// There are three cases: a later instance leaves its chain, the head of a tile or component chain
// takes its instances and the objects below it along, and a main object takes its whole cluster.
j2k_params::~j2k_params() {
  release_attributes();
  j2k_params* main = main_object();
  if (first_inst_ != this) {
    // A later instance only leaves its chain.
    prev_inst_->next_inst_ = next_inst_;
    if (next_inst_) {
      next_inst_->prev_inst_ = prev_inst_;
    } else {
      // The tail is recorded in the chain's head, so removing the last instance must move it back.
      first_inst_->last_inst_ = prev_inst_;
    }
    --main->cluster_objects_;
    return;
  }
  while (last_inst_ != this) delete last_inst_;
  if (main != this) {
    // Needs the shared table, which the main object owns and frees after the objects below it are
    // gone.
    leave_table();
    --main->cluster_objects_;
    return;
  }
  // The order matters: the destructors called here still write to the table and lower this
  // object's count, so the table is freed afterwards.
  for_each_object_below([](j2k_params* object) { delete object; });
  // `own_entry_` is a member, not an allocation, and must not be freed.
  if (refs_ != &own_entry_) MemFreeEx(refs_, 0);
  leave_cluster_list();
}

// Index -1 stands for "all" and occupies row or column 0 of the table. With 2 tiles and 3
// components there are 12 entries, and tile 1, component 2 is at 2 * 4 + 3 = 11.
bool j2k_params::in_table(int tile_index, int component_index) const {
  return tile_index >= -1 && tile_index < num_tiles_ && component_index >= -1 &&
         component_index < num_comps_;
}

// The tile's object is preferred to the component's, as in a get. The is_specific tests are needed
// because an entry without an object of its own names a more general one.
j2k_params* j2k_params::inherited_entry(int tile_index, int component_index) {
  if (tile_index >= 0 && component_index >= 0) {
    j2k_params* tile = entry(tile_index, -1);
    if (tile->is_specific(tile_index, -1)) return tile;
    j2k_params* component = entry(-1, component_index);
    if (component->is_specific(-1, component_index)) return component;
  }
  return main_object();
}

// A chain head other than the main object leaves the table: entries that
// name it fall back to what it inherited from, and the objects it stands
// above go with it.
void j2k_params::leave_table() {
  // The object's own entry is re-pointed first. inherited_entry consults it later for the rest of
  // the row or column and would otherwise hand back the object that is leaving.
  if (in_table(tile_idx_, comp_idx_) && entry(tile_idx_, comp_idx_) == this) {
    entry(tile_idx_, comp_idx_) = inherited_entry(tile_idx_, comp_idx_);
  }
  for_each_object_below([](j2k_params* object) { delete object; });
  // After the specific objects are gone, entries that merely shared this object still name it and
  // have to be redirected.
  auto release = [this](int tile, int component) {
    if (entry(tile, component) == this) entry(tile, component) = inherited_entry(tile, component);
  };
  if (comp_idx_ == -1 && tile_idx_ >= 0) {
    for (int c = 0; c < num_comps_; ++c) release(tile_idx_, c);
  } else if (tile_idx_ == -1 && comp_idx_ >= 0) {
    for (int t = 0; t < num_tiles_; ++t) release(t, comp_idx_);
  }
}

void j2k_params::leave_cluster_list() {
  // Also true of an object that was never linked, for which the loop finds nothing to delete.
  if (first_cluster_ == this) {
    // Each further cluster unlinks itself from just behind the head.
    while (next_cluster_) delete next_cluster_;
    return;
  }
  // A further cluster's main object points to the head, from which its predecessor is found in the
  // singly linked list.
  for (j2k_params* cluster = first_cluster_; cluster; cluster = cluster->next_cluster_) {
    if (cluster->next_cluster_ == this) {
      cluster->next_cluster_ = next_cluster_;
      return;
    }
  }
}

// `existing` may be any object of the code-stream. If no cluster has this object's name, it
// becomes the main object of a new one at the end of the list; otherwise it takes a table entry or
// joins the chain already there.
void j2k_params::link(j2k_params* existing, int tile_index, int component_index, int num_tiles,
                      int num_components) {
  if ((!allow_tiles_ && num_tiles > 0) || (!allow_components_ && num_components > 0) ||
      num_tiles < 0 || num_components < 0 || tile_index < -1 || tile_index >= num_tiles ||
      component_index < -1 || component_index >= num_components) {
    report_core_error(
        "Illegal tile or component indices supplied to `j2k_params::link'.  Probably attempting "
        "to specialize a parameter object to a specific tile or component, where the parameter "
        "class in questions does not support tile or component diversity.");
  }
  j2k_params* head = existing->first_cluster();
  j2k_params* cluster = head;
  while (cluster && std::strcmp(cluster->cluster_name_, cluster_name_) != 0) {
    cluster = cluster->next_cluster_;
  }

  if (!cluster) {
    // A cluster's main object stands for the whole code-stream.
    if (tile_index != -1 || component_index != -1) {
      report_core_error(
          "Illegal tile or component indices supplied to `j2k_params::link'.  A new cluster "
          "must be linked for the main header and all components.");
    }
    const uint64_t entries = uint64_t(num_tiles + 1) * uint64_t(num_components + 1);
    j2k_params** table =
        static_cast<j2k_params**>(j2k_allocate(entries, sizeof(j2k_params*), j2k_heap_entry::ex));
    // Every entry starts out naming the main object, so a lookup inside the table does not meet a
    // null pointer.
    for (uint64_t i = 0; i < entries; ++i) table[i] = this;
    refs_ = table;
    num_tiles_ = num_tiles;
    num_comps_ = num_components;
    first_cluster_ = head;
    next_cluster_ = nullptr;
    j2k_params* last = head;
    while (last->next_cluster_) last = last->next_cluster_;
    last->next_cluster_ = this;
    return;
  }

  // The table is shared and its row length is the number of components plus one, so members with
  // other counts would address wrong entries.
  if (cluster->num_tiles_ != num_tiles || cluster->num_comps_ != num_components) {
    report_core_error(
        "Call to `j2k_params::link' specifies a different number of tiles or components to the "
        "number with which the first parameter object of the same class was linked.");
  }
  j2k_params* occupant = cluster->entry(tile_index, component_index);
  // An entry that names a more general object is free to take; one with a specific object can just
  // be extended by a further instance.
  const bool takes_entry = occupant == this || !occupant->is_specific(tile_index, component_index);
  if (!takes_entry && !allow_instances_) {
    report_core_error(
        "Call to `j2k_params::link' specifies the same cluster name, tile and component indices "
        "as an existing linked object, which does not support multiple instances.");
  }
  if (cluster->cluster_objects_ >= kMaxParamsObjectsPerCluster) {
    report_core_error("Too many coding parameter objects for one code-stream.");
  }
  refs_ = cluster->refs_;
  tile_idx_ = tile_index;
  comp_idx_ = component_index;
  num_tiles_ = num_tiles;
  num_comps_ = num_components;
  // Cluster links are kept in main objects. Members reach them through entry 0 of the shared
  // table.
  first_cluster_ = nullptr;
  next_cluster_ = nullptr;
  ++cluster->cluster_objects_;
  if (takes_entry) {
    entry(tile_index, component_index) = this;
  } else {
    occupant->append_instance(this);
  }
}

// The answer does not depend on which object of the code-stream is asked.
j2k_params* j2k_params::access_cluster(const char* name) {
  for (j2k_params* cluster = first_cluster(); cluster; cluster = cluster->next_cluster_) {
    if (!name || std::strcmp(cluster->cluster_name_, name) == 0) return cluster;
  }
  return nullptr;
}

j2k_params* j2k_params::access_cluster(int position) {
  j2k_params* cluster = first_cluster();
  for (; cluster && position > 0; --position) cluster = cluster->next_cluster_;
  // A negative position, or one that outlasts the list, gives null. With two clusters, position 5
  // stops at the end of the list with 3 still to go.
  return position == 0 ? cluster : nullptr;
}

// The new object shares the table and is counted, but no entry names it yet: the caller sets its
// indices and puts it into the table or a chain.
j2k_params* j2k_params::make_member() {
  j2k_params* main = main_object();
  if (main->cluster_objects_ >= kMaxParamsObjectsPerCluster) {
    report_core_error("Too many coding parameter objects for one code-stream.");
  }
  j2k_params* made = j2k_check_made(new_instance());
  made->refs_ = refs_;
  made->num_tiles_ = num_tiles_;
  made->num_comps_ = num_comps_;
  made->first_cluster_ = nullptr;
  ++main->cluster_objects_;
  return made;
}

j2k_params* j2k_params::make_specific(int tile_index, int component_index) {
  j2k_params* made = make_member();
  made->tile_idx_ = tile_index;
  made->comp_idx_ = component_index;
  entry(tile_index, component_index) = made;
  // Re-point the entries below it, so that no tile-component entry names a
  // general object while general objects of both kinds stand above it.
  j2k_params* main = main_object();
  // An entry still naming the main object now names the new tile object. One naming a component
  // object gets an object of its own, because two general objects now stand above it. If component
  // 1 has an object when tile 0 is made, entry (0, 1) becomes specific while (0, 0) just points to
  // tile 0. The nested call ends there, as an object with both indices set has nothing below it.
  if (component_index == -1 && tile_index >= 0) {
    for (int c = 0; c < num_comps_; ++c) {
      j2k_params*& below = entry(tile_index, c);
      if (below == main) {
        below = made;
      } else if (below->is_specific(-1, c)) {
        access_relation(tile_index, c, 0, false);
      }
    }
  } else if (tile_index == -1 && component_index >= 0) {
    for (int t = 0; t < num_tiles_; ++t) {
      j2k_params*& below = entry(t, component_index);
      if (below == main) {
        below = made;
      } else if (below->is_specific(t, -1)) {
        access_relation(t, component_index, 0, false);
      }
    }
  }
  return made;
}

// A read-only lookup may return a more general object, so a caller that intends to set values for
// one tile or component must pass false.
j2k_params* j2k_params::access_relation(int tile_index, int component_index, int instance_index,
                                        bool read_only) {
  if (!in_table(tile_index, component_index)) return nullptr;
  j2k_params* object = entry(tile_index, component_index);
  if (!read_only && !object->is_specific(tile_index, component_index)) {
    // A newly made object is instance 0, so a request for a later instance is refused before
    // anything is created.
    if (instance_index != 0) return nullptr;
    object = make_specific(tile_index, component_index);
  }
  while (object && object->inst_idx_ != instance_index) object = object->next_inst_;
  return object;
}

j2k_params* j2k_params::access_unique(int tile_index, int component_index, int instance_index) {
  if (!in_table(tile_index, component_index)) return nullptr;
  j2k_params* object = entry(tile_index, component_index);
  if (!object->is_specific(tile_index, component_index)) return nullptr;
  while (object && object->inst_idx_ != instance_index) object = object->next_inst_;
  return object;
}

// Can be called on any member of the chain. The index continues from the tail, so removing
// instance 1 of 0, 1, 2 leaves a gap and the next one is still 3.
void j2k_params::append_instance(j2k_params* instance) {
  j2k_params* head = first_inst_;
  j2k_params* last = head->last_inst_;
  instance->first_inst_ = head;
  instance->prev_inst_ = last;
  instance->next_inst_ = nullptr;
  instance->inst_idx_ = last->inst_idx_ + 1;
  last->next_inst_ = instance;
  head->last_inst_ = instance;
}

j2k_params* j2k_params::add_instance() {
  // Instances are for objects as specific as the table permits: an object for all components is
  // refused when the cluster has a component dimension, and likewise for tiles.
  if (!allow_instances_ || (comp_idx_ == -1 && num_comps_ > 0) ||
      (tile_idx_ == -1 && num_tiles_ > 0)) {
    return nullptr;
  }
  j2k_params* made = make_member();
  made->tile_idx_ = tile_idx_;
  made->comp_idx_ = comp_idx_;
  append_instance(made);
  return made;
}

j2k_params* j2k_params::first_unmarked_instance() {
  // Dispatch marks instances in chain order and new ones join at the end,
  // so the unmarked ones form the chain's tail: walk back over them.
  j2k_params* found = nullptr;
  // Null when even the tail is marked, as happens once an object without instances has taken its
  // segment.
  for (j2k_params* instance = first_inst_->last_inst_; instance && !instance->marked_;
       instance = instance->prev_inst_) {
    found = instance;
  }
  return found;
}

// The first cluster that accepts the segment settles the result; if its object cannot take it,
// later clusters are not tried. A second segment for an object without instances thus gives false.
bool j2k_params::dispatch_marker_segment(uint16_t code, int length, const uint8_t* body,
                                         int tile_index, int tile_part_index) {
  for (j2k_params* cluster = first_cluster(); cluster; cluster = cluster->next_cluster_) {
    // Passes over clusters without this tile. For the main header the index is -1, which excludes
    // none.
    if (cluster->num_tiles_ <= tile_index) continue;
    int component_index = -1;
    if (!cluster->accepts_marker_segment(code, length, body, component_index)) continue;
    // Makes the specific object if needed, and gives null when the component lies outside the
    // table.
    j2k_params* object = cluster->access_relation(tile_index, component_index, 0, false);
    if (object) object = object->first_unmarked_instance();
    if (!object || !object->parse_marker_segment(code, length, body, tile_part_index)) {
      return false;
    }
    // Marking precedes add_instance, which leaves a fresh unmarked instance at the tail for the
    // next segment of this kind.
    object->marked_ = true;
    if (object->allow_instances_) object->add_instance();
    object->empty_ = false;
    return true;
  }
  return false;
}

// A tile is typical when no entry in its row, including the one for all components, names an
// object made for a tile. Clusters without a tile dimension have no say.
bool j2k_params::check_typical_tile(int tile_index) {
  for (j2k_params* cluster = first_cluster(); cluster; cluster = cluster->next_cluster_) {
    if (cluster->num_tiles_ == 0) continue;
    if (tile_index < 0 || tile_index >= cluster->num_tiles_) {
      report_core_error("Invalid `tile_idx' supplied to `j2k_params::check_typical_tile'.");
    }
    for (int c = -1; c < cluster->num_comps_; ++c) {
      if (cluster->entry(tile_index, c)->tile_idx_ >= 0) return false;
    }
  }
  return true;
}

// The flag is read from the head cluster's main object, whichever object is asked.
bool j2k_params::any_changes() { return first_cluster()->changed_; }
