// Parameter objects written as text: one line per attribute, such as
// "Ssize={1000,2000}" or "Clevels:T2C1=3".
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/attribute_pattern.h"
#include "jpeg2000/params/j2k_params.h"
#include "jpeg2000/params/params_internals.h"

// Writes this one object's attributes in declaration order. records_ stays null until something is
// first stored, so an object that never held a value writes nothing. For tile 2, component 1, a
// single-field attribute holding 3 and 4 becomes its name followed by ":T2C1=3,4".
void j2k_params::textualize_attributes(message_sink& sink, bool skip_derived) {
  for (int attribute = 0; records_ && attribute < num_attributes_; ++attribute) {
    const attribute_declaration& declaration = declarations_[attribute];
    const attribute_record& values = records_[attribute];
    if (values.num_records == 0 || (skip_derived && values.derived)) continue;
    sink.put_text(declaration.name);
    if (tile_idx_ >= 0 || comp_idx_ >= 0) sink.put_text(":");
    if (tile_idx_ >= 0) {
      sink.put_text("T");
      sink.put_integer(tile_idx_);
    }
    if (comp_idx_ >= 0) {
      sink.put_text("C");
      sink.put_integer(comp_idx_);
    }
    sink.put_text("=");
    // Braces mark the record boundaries where a record has several fields: two records of two give
    // "{1,2},{3,4}".
    const bool braces = values.num_fields > 1;
    for (int r = 0; r < values.num_records; ++r) {
      if (r > 0) sink.put_text(",");
      if (braces) sink.put_text("{");
      for (int f = 0; f < values.num_fields; ++f) {
        if (f > 0) sink.put_text(",");
        const value_entry& entry = values.values[r * values.num_fields + f];
        // A counted record can still hold unset fields: a first set on record 2 raises the count
        // to 3 and leaves records 0 and 1 unset.
        if (!entry.is_set) {
          core_error message;
          message << "Attempting to textualize a code-stream parameter attribute, which has "
                     "only partially been set!\nError occurred in attribute \""
                  << declaration.name << "\" in field " << f << " of record " << r << ".";
          message.end();
        }
        const char* element = pattern_field(declaration.pattern, f);
        switch (*element) {
          case 'I':
            sink.put_integer(entry.value.integer);
            break;
          case 'B':
            sink.put_text(entry.value.integer ? "yes" : "no");
            break;
          case 'F':
            sink.put_real(entry.value.real);
            break;
          default:
            put_group_text(sink, element, entry.value.integer);
            break;
        }
      }
      if (braces) sink.put_text("}");
    }
    sink.put_text("\n");
  }
}

// Both ends of the tile range are inclusive, and tile -1 stands for the main header. With four
// tiles, a request for -5 to 99 is clamped to -1 to 3.
void j2k_params::textualize_tile_attributes(message_sink& sink, int first_tile, int last_tile,
                                            bool specific_only) {
  int first = first_tile < -1 ? -1 : first_tile;
  int last = last_tile > num_tiles_ - 1 ? num_tiles_ - 1 : last_tile;
  bool write = true;
  if (tile_idx_ >= 0) {
    write = tile_idx_ >= first && tile_idx_ <= last;
    first = last = tile_idx_;
  }
  // An instance that is not the head of its chain writes just itself; the loop below starts from
  // heads and follows next_inst_.
  if (write && first_inst_ != this) {
    textualize_attributes(sink, specific_only);
  } else if (write) {
    const int first_component = comp_idx_ == -1 ? -1 : comp_idx_;
    const int last_component = comp_idx_ == -1 ? num_comps_ - 1 : comp_idx_;
    for (int t = first; t <= last; ++t) {
      for (int c = first_component; c <= last_component; ++c) {
        j2k_params* object = entry(t, c);
        if (!object || (specific_only && !object->is_specific(t, c))) continue;
        for (; object; object = object->next_inst_) {
          object->textualize_attributes(sink, specific_only);
        }
      }
    }
  }
  if (this == first_cluster()) {
    // The caller's unclamped range is passed on, because each cluster clamps it against its own
    // num_tiles_.
    for (j2k_params* cluster = next_cluster_; cluster; cluster = cluster->next_cluster_) {
      cluster->textualize_tile_attributes(sink, first_tile, last_tile, specific_only);
    }
  }
}
