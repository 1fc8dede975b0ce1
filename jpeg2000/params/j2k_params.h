// Coding parameters of a code-stream, held as named attributes in parameter
// objects. Each class derived from j2k_params holds one cluster of marker
// segments (SIZ, COD, QCD, ...). The objects of one code-stream form a list
// of clusters headed by the SIZ object; each cluster has a table of objects
// by tile and component, and chains of instances. A get falls back from a
// tile-component to its tile, then to the main-header component, then to the
// main-header object.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class message_sink;
class j2k_byte_output;

// Attribute flags.
constexpr int MULTI_RECORDS = 1;        // more than one record
constexpr int REPEAT_LAST_RECORD = 2;   // reads past the end give the last record
constexpr int ALL_COMPONENTS_ONLY = 4;  // no values in a component-specific object

// An attribute as a class declares it, in a table that outlives its objects.
struct attribute_declaration {
  const char* name;  // unique within the class, such as "Ssize"
  const char* description;
  const char* pattern;
  int flags;
};

// One cluster may hold at most this many objects: enough for any sane
// code-stream, and a bound on what tile and component headers can make.
constexpr int32_t kMaxParamsObjectsPerCluster = 1 << 18;

class j2k_params : public ManagedObject {
 public:
  j2k_params(const j2k_params&) = delete;
  j2k_params& operator=(const j2k_params&) = delete;

  // A new object of the same class with every attribute declared and no
  // values, or null when no memory is left.
  virtual j2k_params* new_instance() = 0;
  virtual ~j2k_params();
  virtual void copy_attributes(j2k_params* source, int skip_components, int discard_levels,
                               bool transpose, bool vflip, bool hflip) = 0;
  // Writes the class's marker segment (nothing without `output`) and
  // answers its length in bytes, 0 when nothing is to be written.
  virtual int emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                                  int tile_part_index) {
    return 0;
  }
  virtual bool accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                                      int& component_index) = 0;
  virtual bool parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                    int tile_part_index) = 0;
  virtual void finalize() {}

  // Joins this new object to the structure of `existing` for tile `tile_index`
  // and component `component_index` (-1 for all) of a cluster whose table
  // has `num_tiles` × `num_components` specific entries.
  void link(j2k_params* existing, int tile_index, int component_index, int num_tiles,
            int num_components);

  // The main object of the named cluster (null name: the first cluster).
  j2k_params* access_cluster(const char* name);
  j2k_params* access_cluster(int position);
  // The object that stands for a tile and component. Unless `read_only`, an
  // object specific to them is made when the entry holds a general one.
  j2k_params* access_relation(int tile_index, int component_index, int instance_index,
                              bool read_only);
  // The object specific to the tile and component, or null; makes nothing.
  j2k_params* access_unique(int tile_index, int component_index, int instance_index);
  // A new empty instance at the end of this object's chain, or null where
  // instances are not allowed.
  j2k_params* add_instance();

  bool get(const char* name, int record, int field, int& value, bool allow_inheritance = true,
           bool allow_extension = true, bool allow_derived = true);
  bool get(const char* name, int record, int field, bool& value, bool allow_inheritance = true,
           bool allow_extension = true, bool allow_derived = true);
  bool get(const char* name, int record, int field, float& value, bool allow_inheritance = true,
           bool allow_extension = true, bool allow_derived = true);
  void set(const char* name, int record, int field, int value);
  void set(const char* name, int record, int field, bool value);
  void set(const char* name, int record, int field, double value);
  void set_derived(const char* name);
  void delete_unparsed_attribute(const char* name);

  bool check_typical_tile(int tile_index);
  bool any_changes();
  bool dispatch_marker_segment(uint16_t code, int length, const uint8_t* body, int tile_index,
                               int tile_part_index);

  void textualize_attributes(message_sink& sink, bool skip_derived);
  void textualize_tile_attributes(message_sink& sink, int first_tile, int last_tile,
                                  bool specific_only);

  const char* cluster_name() const { return cluster_name_; }
  int tile_index() const { return tile_idx_; }
  int component_index() const { return comp_idx_; }
  int instance_index() const { return inst_idx_; }
  int num_tiles() const { return num_tiles_; }
  int num_components() const { return num_comps_; }

 protected:
  // `unused_flag` is part of the constructor's shape; nothing consults it.
  j2k_params(const char* cluster_name, bool allow_tiles, bool allow_components,
             bool allow_instances, bool unused_flag);

  // Declares the class's attributes, in the order in which they are listed
  // and written as text; each constructor calls it once. A pattern whose
  // group is not closed is a defect of the class: its text is thrown, and
  // nothing is declared.
  void declare_attributes(const attribute_declaration* table, int count);
  template <int count>
  void declare_attributes(const attribute_declaration (&table)[count]) {
    declare_attributes(table, count);
  }

 private:
  struct attribute_record;
  union value_bits {
    int32_t integer;
    float real;
  };
  struct value_entry {
    value_bits value;
    bool is_set;
  };
  enum class access_form { integer, boolean, real };

  // Index of the declaration, or -1.
  int find_attribute(const char* name) const;
  int find_attribute_or_fail(const char* name, const char* problem) const;
  // The values of an attribute; null while the object holds none at all.
  attribute_record* record_of(int attribute) const;
  attribute_record& writable_record(int attribute);
  bool get_value(const char* name, int record, int field, access_form form, value_bits& out,
                 bool allow_inheritance, bool allow_extension, bool allow_derived);
  void set_value(const char* name, int record, int field, access_form form, value_bits value);
  void grow_records(int attribute, int64_t records);
  void note_change();
  void clear_attribute(int attribute);
  void clear_in_chain(const char* name);
  void release_attributes();

  int entry_index(int tile_index, int component_index) const {
    return (tile_index + 1) * (num_comps_ + 1) + (component_index + 1);
  }
  j2k_params*& entry(int tile_index, int component_index) {
    return refs_[entry_index(tile_index, component_index)];
  }
  bool is_specific(int tile_index, int component_index) const {
    return tile_idx_ == tile_index && comp_idx_ == component_index;
  }
  j2k_params* main_object() const { return refs_[0]; }
  j2k_params* first_cluster() const { return refs_[0]->first_cluster_; }
  bool in_table(int tile_index, int component_index) const;
  j2k_params* make_specific(int tile_index, int component_index);
  j2k_params* make_member();
  j2k_params* inherited_entry(int tile_index, int component_index);
  j2k_params* first_unmarked_instance();
  void append_instance(j2k_params* instance);
  // Calls `visit` on every chain head specific to an entry that this object
  // stands above: the whole table for the main object, the row of a tile
  // object, the column of a main-header component object.
  template <typename Visit>
  void for_each_object_below(Visit visit);
  void leave_table();
  void leave_cluster_list();

  const char* cluster_name_;
  int tile_idx_ = -1;
  int comp_idx_ = -1;
  int inst_idx_ = 0;
  int num_tiles_ = 0;
  int num_comps_ = 0;
  bool allow_tiles_;
  bool allow_components_;
  bool allow_instances_;
  j2k_params* first_cluster_;
  j2k_params* next_cluster_ = nullptr;
  j2k_params** refs_;
  j2k_params* own_entry_;        // the table of an object that is not linked
  int32_t cluster_objects_ = 1;  // held by the main object: objects in its cluster
  j2k_params* first_inst_;       // head of the instance chain
  j2k_params* last_inst_;        // held by the head: the chain's tail
  j2k_params* next_inst_ = nullptr;
  j2k_params* prev_inst_ = nullptr;
  const attribute_declaration* declarations_ = nullptr;
  int num_attributes_ = 0;
  attribute_record* records_ = nullptr;  // one per declaration, made with the first value
  bool empty_ = true;
  bool changed_ = false;
  bool marked_ = false;
};
