/*
 * Translates component registration offsets between the 16-bit units of a CRG marker segment and
 * fractions held as attribute records, and carries them over to a transformed code-stream. Parsing
 * and writing both take the number of components from the SIZ cluster, so its Scomponents must be
 * set before either runs. The segment puts horizontal before vertical while the attribute has
 * vertical in field 0, so both directions swap the pair.
 */
#include "jpeg2000/params/crg_params.h"

#include <cmath>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/segment_reader.h"
#include "jpeg2000/params/siz_params.h"

const char kCrgCluster[] = "CRG";
const char CRGoffset[] = "CRGoffset";

namespace {

// A stored 32768 reads as 32768 / 65536 = 0.5.
constexpr double kOffsetUnit = 65536.0;

const attribute_declaration kCrgAttributes[] = {
    {CRGoffset,
     "Offsets added to the canvas geometry of each component, vertical first, in "
     "the range 0 to 1 (exclusive) of its sub-sampling factor; the last record "
     "stands for further components.",
     "FF", MULTI_RECORDS | REPEAT_LAST_RECORD},
};

}  // namespace

// With tiles, components and instances all disallowed, one main-header object holds the offsets of
// every component as records.
crg_params::crg_params() : j2k_params(kCrgCluster, false, false, false, false) {
  declare_attributes(kCrgAttributes);
}

// Zero when there is no SIZ object or its count is not set.
int crg_params::image_components() {
  j2k_params* siz = access_cluster("SIZ");
  int components = 0;
  if (siz) siz->get(Scomponents, 0, 0, components);
  return components;
}

bool crg_params::accepts_marker_segment(uint16_t code, int, const uint8_t*, int& component_index) {
  component_index = -1;
  return code == kMarkerCRG;
}

bool crg_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                      int tile_part_index) {
  if (tile_part_index != 0 || code != kMarkerCRG || tile_index() != -1 || component_index() != -1) {
    return false;
  }
  segment_reader in(body, length, "CRG");
  // The count is taken from SIZ, not derived from the segment's length.
  const int components = image_components();
  for (int c = 0; c < components; ++c) {
    const uint32_t horizontal = in.read(2);
    const uint32_t vertical = in.read(2);
    set(CRGoffset, c, 1, horizontal / kOffsetUnit);
    set(CRGoffset, c, 0, vertical / kOffsetUnit);
  }
  in.expect_end();
  return true;
}

void crg_params::copy_attributes(j2k_params* source, int skip_components, int, bool transpose,
                                 bool vflip, bool hflip) {
  if (vflip || hflip) delete_unparsed_attribute(CRGoffset);
  float offset[2];
  int records = 0;
  // Inheritance and extension are off, so the loop ends after the last record the source really
  // holds and `records` is their number.
  for (; source->get(CRGoffset, records, 0, offset[0], false, false) &&
         source->get(CRGoffset, records, 1, offset[1], false, false);
       ++records) {
    if (records < skip_components) continue;
    set(CRGoffset, records - skip_components, 0, double(offset[transpose ? 1 : 0]));
    set(CRGoffset, records - skip_components, 1, double(offset[transpose ? 0 : 1]));
  }
  // The source's last record also stood for the components beyond it. With two records and three
  // components skipped, record 1 therefore becomes record 0 of the copy.
  if (records > 0 && records <= skip_components) {
    source->get(CRGoffset, records - 1, 0, offset[0], false, false);
    source->get(CRGoffset, records - 1, 1, offset[1], false, false);
    set(CRGoffset, 0, 0, double(offset[transpose ? 1 : 0]));
    set(CRGoffset, 0, 1, double(offset[transpose ? 0 : 1]));
  }
}

// Answers 0 unless the object itself holds an offset. Three components give 4 + 12 = 16 bytes, of
// which the length field counts 14.
int crg_params::emit_marker_segment(j2k_byte_output* output, j2k_params*, int tile_part_index) {
  float offset[2];
  if (tile_part_index != 0 || tile_index() != -1 || component_index() != -1 ||
      !get(CRGoffset, 0, 0, offset[0], false)) {
    return 0;
  }
  const int components = image_components();
  const int length = 4 + 4 * components;
  if (!output) return length;
  // Every offset is checked before the first byte is written.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      output->put_u16(kMarkerCRG);
      output->put_u16(uint32_t(length - 2));
    }
    for (int c = 0; c < components; ++c) {
      // Extension is on here, so a single record can serve all components.
      if (!get(CRGoffset, c, 0, offset[0]) || !get(CRGoffset, c, 1, offset[1])) {
        report_core_error("Component registration information incomplete!");
      }
      // Written as a negated range test so that a NaN, for which every comparison is false, is
      // refused too.
      if (!(offset[0] >= 0 && offset[0] < 1 && offset[1] >= 0 && offset[1] < 1)) {
        report_core_error("Illegal component registration offsets, {", double(offset[0]), ",",
                          double(offset[1]), "}.  Legal range is from 0.0 to 1.0 (exclusive).");
      }
      if (pass == 0) continue;
      for (int d = 1; d >= 0; --d) {
        // Rounds to the nearest unit. An offset of 0.999999 passes the range check but rounds to
        // 65536, one more than 16 bits can hold, hence the clamp to 65535.
        const int units = int(std::floor(offset[d] * kOffsetUnit + 0.5));
        output->put_u16(uint32_t(units > 65535 ? 65535 : units));
      }
    }
  }
  return length;
}
