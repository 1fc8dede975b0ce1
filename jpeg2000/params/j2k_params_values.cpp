// Attribute declaration, lookup, get and set of the parameter objects.
#include <cstring>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/j2k_params.h"
#include "jpeg2000/params/params_internals.h"

namespace {

// Ending Q: the attribute name in quotes and a full stop.
[[noreturn]] void report_with_name(const char* problem, const char* name) {
  report_core_error(problem, " \"", name, "\".");
}

// Ending F: ending Q, then the field index.
[[noreturn]] void report_with_field(const char* problem, const char* name, int field) {
  report_core_error(problem, " \"", name, "\".\nThe field index is ", field, ".");
}

}  // namespace

// Keeps a pointer to the table rather than a copy, so the table must outlive the object. A pattern
// without fields throws the pattern itself before the table is adopted.
void j2k_params::declare_attributes(const attribute_declaration* table, int count) {
  for (int i = 0; i < count; ++i) {
    if (count_pattern_fields(table[i].pattern) < 1) throw table[i].pattern;
  }
  declarations_ = table;
  num_attributes_ = count;
}

// The first call makes the records for all declared attributes at once, each with its field count
// taken from the pattern and no value table yet. The index must come from a successful lookup, as
// it is not checked here.
j2k_params::attribute_record& j2k_params::writable_record(int attribute) {
  if (!records_) {
    records_ = j2k_allocate_array<attribute_record>(uint64_t(num_attributes_));
    for (int i = 0; i < num_attributes_; ++i) {
      records_[i] = {count_pattern_fields(declarations_[i].pattern), 0, 0, nullptr, false};
    }
  }
  return records_[attribute];
}

// Resetting records_ returns the object to its state before the first write, so a later set
// allocates afresh.
void j2k_params::release_attributes() {
  for (int i = 0; records_ && i < num_attributes_; ++i) MemFreeArray(records_[i].values);
  MemFreeArray(records_);
  records_ = nullptr;
}

int j2k_params::find_attribute(const char* name) const {
  // Callers pass the very texts the constructors declared, so the pointer
  // comparison normally decides.
  for (int i = 0; i < num_attributes_; ++i) {
    if (declarations_[i].name == name) return i;
  }
  // The same name held at another address is still found here, by its characters.
  for (int i = 0; i < num_attributes_; ++i) {
    if (std::strcmp(declarations_[i].name, name) == 0) return i;
  }
  return -1;
}

int j2k_params::find_attribute_or_fail(const char* name, const char* problem) const {
  const int attribute = find_attribute(name);
  if (attribute < 0) report_core_error(problem, ", \"", name, "\"!");
  return attribute;
}

// Searches this object first and then, if allowed, the more general ones. A bad name, field index
// or access form is reported as an error, while a value that is merely absent returns false and
// leaves out untouched.
bool j2k_params::get_value(const char* name, int record, int field, access_form form,
                           value_bits& out, bool allow_inheritance, bool allow_extension,
                           bool allow_derived) {
  const int attribute = find_attribute_or_fail(
      name, "Attempt to access a code-stream attribute using the invalid name");
  const attribute_declaration& declaration = declarations_[attribute];
  const char* element = field < 0 ? nullptr : pattern_field(declaration.pattern, field);
  if (!element) {
    report_with_field(
        "Attempt to access a code-stream attribute, with an invalid field index!\nThe attribute "
        "name is",
        name, field);
  }
  const char kind = *element;
  // Integer access is the loosest form: it also reads B fields and bracketed groups, whereas the
  // other two forms demand their exact kind.
  if (form == access_form::integer && kind == 'F') {
    report_with_name(
        "Attempting to access a floating point code-stream attribute field with the integer "
        "access method!\nThe attribute name is",
        name);
  }
  if (form == access_form::boolean && kind != 'B') {
    report_with_name(
        "Attempting to access a non-boolean code-stream attribute field with the boolean access "
        "method!\nThe attribute name is",
        name);
  }
  if (form == access_form::real && kind != 'F') {
    report_with_name(
        "Attempting to access an integer code-stream parameter attribute field with the "
        "floating point access method!\nThe attribute name is",
        name);
  }

  attribute_record* values = record_of(attribute);
  // An object that holds usable records gives the final answer: a record index past the end or an
  // unset field returns false without asking a more general object. A derived attribute counts as
  // absent here unless allow_derived is set, so the search goes on.
  if (values && values->num_records > 0 && (!values->derived || allow_derived)) {
    // With three records stored, a request for record 7 reads record 2 when the attribute repeats
    // its last record.
    if (record >= values->num_records && allow_extension &&
        (declaration.flags & REPEAT_LAST_RECORD)) {
      record = values->num_records - 1;
    }
    if (record < 0 || record >= values->num_records) return false;
    const value_entry& entry = values->value(record, field);
    if (!entry.is_set) return false;
    out = entry.value;
    return true;
  }

  // Only instance 0 inherits. For tile 2, component 1 the order is tile 2 itself, then component 1
  // of the main header, then the main object.
  if (!allow_inheritance || inst_idx_ != 0) return false;
  if (comp_idx_ >= 0) {
    // Only an object of the tile itself stands between this one and the
    // main-header component: the main object must not answer before it.
    j2k_params* tile = access_relation(tile_idx_, -1, 0, true);
    if (tile && tile->tile_idx_ == tile_idx_ &&
        tile->get_value(name, record, field, form, out, false, allow_extension, allow_derived)) {
      return true;
    }
  }
  if (tile_idx_ >= 0) {
    j2k_params* component = access_relation(-1, comp_idx_, 0, true);
    if (component) {
      // Inheritance stays on for this call, so the main-header component can in turn ask the main
      // object. The tile was asked without it, which keeps the main object from answering too
      // early.
      return component->get_value(name, record, field, form, out, true, allow_extension,
                                  allow_derived);
    }
  }
  return false;
}

// The caller's variable is written only on success, so it can be loaded with a default beforehand.
// The boolean and real forms keep the same rule.
bool j2k_params::get(const char* name, int record, int field, int& value, bool allow_inheritance,
                     bool allow_extension, bool allow_derived) {
  value_bits bits;
  const bool found = get_value(name, record, field, access_form::integer, bits, allow_inheritance,
                               allow_extension, allow_derived);
  if (found) value = bits.integer;
  return found;
}

bool j2k_params::get(const char* name, int record, int field, bool& value, bool allow_inheritance,
                     bool allow_extension, bool allow_derived) {
  value_bits bits;
  const bool found = get_value(name, record, field, access_form::boolean, bits, allow_inheritance,
                               allow_extension, allow_derived);
  if (found) value = bits.integer != 0;
  return found;
}

bool j2k_params::get(const char* name, int record, int field, float& value, bool allow_inheritance,
                     bool allow_extension, bool allow_derived) {
  value_bits bits;
  const bool found = get_value(name, record, field, access_form::real, bits, allow_inheritance,
                               allow_extension, allow_derived);
  if (found) value = bits.real;
  return found;
}

// The checks on name, component, field, record and kind come before any storage is touched, so a
// value they reject leaves the object as it was.
void j2k_params::set_value(const char* name, int record, int field, access_form form,
                           value_bits value) {
  const int attribute =
      find_attribute_or_fail(name, "Attempt to set a code-stream attribute using the invalid name");
  const attribute_declaration& declaration = declarations_[attribute];
  // This flag bars objects of a single component; an object for a whole tile is still accepted.
  if ((declaration.flags & ALL_COMPONENTS_ONLY) && comp_idx_ != -1) {
    report_with_name(
        "Attempt to set a non-tile-specific code-stream attribute in a specific component!\nThe "
        "attribute name is",
        name);
  }
  const char* element = field < 0 ? nullptr : pattern_field(declaration.pattern, field);
  if (!element) {
    report_with_field(
        "Attempt to set a code-stream attribute, with an invalid field index!\nThe attribute "
        "name is",
        name, field);
  }
  if (record < 0) {
    report_with_name(
        "Attempt to set a code-stream attribute, with a negative record index!\nThe attribute "
        "name is",
        name);
  }
  switch (form) {
    case access_form::integer:
      if (*element == 'F') {
        report_with_name(
            "Attempting to set a floating point code-stream parameter attribute field with the "
            "integer access method!\nThe attribute name is",
            name);
      }
      if (*element == 'B' && value.integer != 0 && value.integer != 1) {
        report_with_name(
            "Attempting to set a boolean code-stream parameter attribute field with an integer "
            "not equal to 0 or 1!\nThe attribute name is",
            name);
      }
      if (*element == '(' || *element == '[') check_group_value(element, value.integer, name);
      break;
    case access_form::boolean:
      if (*element != 'B') {
        report_with_name(
            "Attempting to set a non-boolean code-stream parameter attribute field with the "
            "boolean access method!\nThe attribute name is",
            name);
      }
      break;
    case access_form::real:
      if (*element != 'F') {
        report_with_name(
            "Attempting to set an integer code-stream parameter attribute field with the "
            "floating point access method!\nThe attribute name is",
            name);
      }
      break;
  }

  attribute_record& values = writable_record(attribute);
  // This has to be worked out before grow_records raises the count, or a new record would look
  // like an old one.
  const bool new_record = record >= values.num_records;
  grow_records(attribute, int64_t(record) + 1);
  value_entry& entry = values.value(record, field);
  // Writing an integer or boolean that is already stored is not a change. The changed_ test skips
  // the walk to the other objects once this one is marked.
  if ((new_record || !entry.is_set || entry.value.integer != value.integer) && !changed_) {
    note_change();
  }
  entry.value = value;
  entry.is_set = true;
  empty_ = false;
}

void j2k_params::set(const char* name, int record, int field, int value) {
  value_bits bits;
  bits.integer = value;
  set_value(name, record, field, access_form::integer, bits);
}

void j2k_params::set(const char* name, int record, int field, bool value) {
  value_bits bits;
  bits.integer = value ? 1 : 0;
  set_value(name, record, field, access_form::boolean, bits);
}

void j2k_params::set(const char* name, int record, int field, double value) {
  value_bits bits;
  // set_value compares through the integer member whatever the form, so it is given a defined
  // value first.
  bits.integer = 0;
  bits.real = float(value);
  set_value(name, record, field, access_form::real, bits);
}

// Raises the record count and never lowers it. The count is 64 bits wide so that adding 1 to the
// highest int record index cannot overflow.
void j2k_params::grow_records(int attribute, int64_t records) {
  attribute_record& values = writable_record(attribute);
  if (records <= values.num_records) return;
  if (records > values.capacity) {
    // Without a table the attribute stands at its nominal single record.
    const int64_t nominal = values.capacity > 0 ? values.capacity : 1;
    // A single-record attribute gets a capacity of 1 with its first value, so record 1 asks for
    // two records and is refused here.
    if (records > nominal && !(declarations_[attribute].flags & MULTI_RECORDS)) {
      report_core_error("Attempting to write multiple records to a code-stream attribute, \"",
                        declarations_[attribute].name,
                        "\", which can accept only single attributes!");
    }
    // The slack grows with the table: writing records 0, 1 and 3 in turn gives capacities 1, 3 and
    // 7. The first table has no slack, which keeps single-record attributes small.
    const int64_t capacity = records > nominal ? records + nominal : nominal;
    if (capacity > INT32_MAX) report_heap_exhausted();
    value_entry* table =
        j2k_allocate_array<value_entry>(uint64_t(capacity) * uint64_t(values.num_fields));
    const int64_t kept = int64_t(values.num_records) * values.num_fields;
    if (kept > 0) std::memcpy(table, values.values, size_t(kept) * sizeof(value_entry));
    // Zeroed entries read as not set, which is how records skipped by a set are told from written
    // ones.
    std::memset(static_cast<void*>(table + kept), 0,
                size_t(capacity * values.num_fields - kept) * sizeof(value_entry));
    MemFreeArray(values.values);
    values.values = table;
    values.capacity = int(capacity);
  }
  values.num_records = int(records);
}

// Marks this object, the head of its chain, the main object and the first cluster, so a change can
// be seen from any of them. Callers skip this while changed_ is set here, so code that resets the
// flags higher up must reset this one too, or later changes will not show there.
void j2k_params::note_change() {
  changed_ = true;
  first_inst_->changed_ = true;
  main_object()->changed_ = true;
  first_cluster()->changed_ = true;
}

// Makes get_value pass the attribute over unless derived values are allowed, and lets the text
// output leave it out. Neither set_value nor clear_attribute resets the mark.
void j2k_params::set_derived(const char* name) {
  const int attribute = find_attribute(name);
  if (attribute < 0) {
    report_core_error("Invalid attribute name, \"", name,
                      "\", supplied to the `j2k_params::set_derived' function.");
  }
  writable_record(attribute).derived = true;
}

// Empties the attribute but keeps its table and capacity for later writes. A change is noted only
// if there were records to remove.
void j2k_params::clear_attribute(int attribute) {
  attribute_record* values = record_of(attribute);
  if (!values) return;
  if (values->num_records > 0 && !changed_) note_change();
  const int64_t entries = int64_t(values->num_records) * values->num_fields;
  // grow_records does not zero entries when the old table is large enough, so a mark left here
  // would bring old values back in records that a later set skips over.
  for (int64_t i = 0; i < entries; ++i) values->values[i].is_set = false;
  values->num_records = 0;
}

// Starts at this instance, so the whole chain is covered only when it is called on the head.
void j2k_params::clear_in_chain(const char* name) {
  for (j2k_params* instance = this; instance; instance = instance->next_inst_) {
    instance->clear_attribute(instance->find_attribute(name));
  }
}

void j2k_params::delete_unparsed_attribute(const char* name) {
  const int attribute = find_attribute(name);
  if (attribute < 0) {
    report_core_error(
        "Attempting to delete a non-existent attribute with "
        "\"j2k_params::delete_unparsed_attribute\".");
  }
  // The head clears its entire chain, while any other instance clears only itself.
  if (first_inst_ == this) {
    clear_in_chain(name);
  } else {
    clear_attribute(attribute);
  }
  // From the main object this reaches every tile and component with an object of its own; from a
  // tile's object, just the components of that tile.
  for_each_object_below([name](j2k_params* object) { object->clear_in_chain(name); });
}
