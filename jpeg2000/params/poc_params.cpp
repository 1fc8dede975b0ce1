/*
 * Converts progression order changes between marker segment bytes and Porder records of six
 * integers. Parsing stores each record through set; writing picks the instance that matches the
 * tile-part, checks its records for completeness and range, and only then puts out bytes. Both
 * directions take the width of component numbers from the SIZ cluster, so the component count must
 * be in place there first. Porder is looked up without inheritance throughout, so an instance
 * speaks only for its own records.
 */
#include "jpeg2000/params/poc_params.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/segment_reader.h"
#include "jpeg2000/params/siz_params.h"

const char kPocCluster[] = "POC";
const char Porder[] = "Porder";

namespace {

constexpr int kPocFields = 6;
constexpr int kMaxResolutionBound = 33;
constexpr int kMaxLayerBound = 65535;

// The records of a Porder attribute held by one object, or their count alone.
int count_porder_records(j2k_params* poc) {
  int value = 0;
  int count = 0;
  while (poc->get(Porder, count, 0, value, false, false)) ++count;
  return count;
}

const attribute_declaration kPocAttributes[] = {
    {Porder,
     "Progression order changes, global or for one tile, one tile-part per "
     "instance. Each record holds the first resolution level, the first "
     "component, the layer bound, the resolution bound, the component bound (the "
     "bounds exclusive) and the progression order.",
     "IIIII(LRCP=0,RLCP=1,RPCL=2,PCRL=3,CPRL=4)", MULTI_RECORDS},
};

}  // namespace

poc_params::poc_params() : j2k_params(kPocCluster, true, false, true, false) {
  declare_attributes(kPocAttributes);
}

int poc_params::component_field_bytes() {
  j2k_params* siz = access_cluster("SIZ");
  int components = 0;
  if (siz) siz->get(Scomponents, 0, 0, components);
  // The highest index among 256 components is 255, which still fits one byte; 257 components need
  // two. Without a known count the width is one byte.
  return components > 256 ? 2 : 1;
}

bool poc_params::accepts_marker_segment(uint16_t code, int, const uint8_t*, int& component_index) {
  component_index = -1;
  return code == kMarkerPOC;
}

bool poc_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body, int) {
  if (code != kMarkerPOC) return false;
  const int field_bytes = component_field_bytes();
  segment_reader in(body, length, "POC");
  // A record takes 7 or 9 bytes. The division rounds down, so a 20-byte body with narrow fields
  // gives two records and leaves 6 bytes for expect_end to meet.
  const int records = in.remaining() / (5 + 2 * field_bytes);
  if (records < 1) in.report_too_small();
  for (int r = 0; r < records; ++r) {
    set(Porder, r, 0, int(in.read(1)));
    set(Porder, r, 1, int(in.read(field_bytes)));
    set(Porder, r, 2, int(in.read(2)));
    set(Porder, r, 3, int(in.read(1)));
    int component_bound = int(in.read(field_bytes));
    // A bound of 256 does not fit one byte and travels as 0, the reverse of what put_component
    // does.
    if (component_bound == 0 && field_bytes == 1) component_bound = 256;
    set(Porder, r, 4, component_bound);
    set(Porder, r, 5, int(in.read(1)));
  }
  in.expect_end();
  return true;
}

void poc_params::copy_attributes(j2k_params* source, int skip_components, int, bool, bool, bool) {
  const int records = count_porder_records(source);
  int fields[kPocFields];
  for (int r = 0; r < records; ++r) {
    for (int f = 0; f < kPocFields; ++f) source->get(Porder, r, f, fields[f], false, false);
    // Component numbers shift down by the skipped ones and the start stops at 0: skipping 2 turns
    // the range 1 to 5 into 0 to 3.
    fields[1] = fields[1] - skip_components > 0 ? fields[1] - skip_components : 0;
    fields[4] -= skip_components;
    if (fields[4] < 1) {
      // The record now covers nothing.
      fields[4] = 1;
      // The component range must stay non-empty to pass the checks on writing, so the layer bound
      // of 0 is what empties the record.
      fields[2] = 0;
    }
    for (int f = 0; f < kPocFields; ++f) set(Porder, r, f, fields[f]);
  }
}

// Returns the segment's length in bytes, or 0 if none is needed. A null output only measures, but
// goes through the same checks.
int poc_params::emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                                    int tile_part_index) {
  const int records = count_porder_records(this);
  // Each instance belongs to one tile-part: instance 2 writes only when tile_part_index is 2.
  if (tile_part_index != instance_index() || records == 0) return 0;
  for (int r = 0; r < records; ++r) {
    for (int f = 0; f < kPocFields; ++f) {
      int value = 0;
      if (!get(Porder, r, f, value, false, false)) {
        report_core_error(
            "Information required to write POC marker segment is not currently complete!");
      }
    }
  }
  // The segment is left out when an object of another tile index holds the same records in the
  // same order. One differing or unset field is enough to keep it.
  if (reference && reference->tile_index() != tile_index() &&
      count_porder_records(reference) == records) {
    bool equal = true;
    for (int r = 0; r < records && equal; ++r) {
      for (int f = 0; f < kPocFields && equal; ++f) {
        int mine = 0;
        int theirs = 0;
        get(Porder, r, f, mine, false, false);
        equal = reference->get(Porder, r, f, theirs, false, false) && mine == theirs;
      }
    }
    if (equal) return 0;
  }

  const int field_bytes = component_field_bytes();
  const int limit = field_bytes == 1 ? 256 : 16384;
  for (int r = 0; r < records; ++r) {
    int v[kPocFields];
    for (int f = 0; f < kPocFields; ++f) get(Porder, r, f, v[f], false, false);
    if (v[0] < 0 || v[0] > 32) {
      report_core_error("Illegal lower bound, ", v[0],
                        ", for resolution level indices in progression order change attribute.  "
                        "Legal range is from 0 to 32.");
    }
    if (v[3] <= v[0] || v[3] > kMaxResolutionBound) {
      report_core_error("Illegal upper bound (exclusive), ", v[3],
                        ", for resolution level indices in progression order change attribute.  "
                        "Legal range is from the lower bound + 1 to 33.");
    }
    if (v[1] < 0 || v[1] >= limit) {
      report_core_error("Illegal lower bound, ", v[1],
                        ", for component indices in progression order change attribute.  Legal "
                        "range is from 0 to ",
                        limit - 1, ".");
    }
    if (v[4] <= v[1] || v[4] > limit) {
      report_core_error("Illegal upper bound (exclusive), ", v[4],
                        ", for component indices in progression order change attribute.  Legal "
                        "range is from the lower bound + 1 to ",
                        limit, ".");
    }
    // A layer bound of 0 is accepted, which copy_attributes relies on for records that cover
    // nothing.
    if (v[2] < 0 || v[2] > kMaxLayerBound) {
      report_core_error("Illegal upper bound (exclusive), ", v[2],
                        ", for layer indices in progression order change attribute.  Legal range "
                        "is from 0 to ",
                        kMaxLayerBound, ".");
    }
  }
  // The 4 covers the marker and the length field. Two records with narrow components make 18
  // bytes, and the length field then says 16 because it leaves out the marker.
  const int length = 4 + records * (5 + 2 * field_bytes);
  if (!output) return length;
  output->put_u16(kMarkerPOC);
  output->put_u16(uint32_t(length - 2));
  auto put_component = [&](int value) {
    if (field_bytes == 2) {
      output->put_u16(uint32_t(value));
    } else {
      // Only the upper bound can be 256 here, since the checks keep the lower one below the limit;
      // a 0 in the bound's place is therefore unambiguous.
      output->put_byte(uint32_t(value == 256 ? 0 : value));
    }
  };
  for (int r = 0; r < records; ++r) {
    int v[kPocFields];
    for (int f = 0; f < kPocFields; ++f) get(Porder, r, f, v[f], false, false);
    output->put_byte(uint32_t(v[0]));
    put_component(v[1]);
    output->put_u16(uint32_t(v[2]));
    output->put_byte(uint32_t(v[3]));
    put_component(v[4]);
    output->put_byte(uint32_t(v[5]));
  }
  return length;
}
