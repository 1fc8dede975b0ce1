/*
 * Handles the region up-shift of one component: it is parsed from an RGN body, copied between
 * objects, checked on finalising, and written where it differs from the shift of the reference
 * object. `Rlevels` and `Rweight` have no place in the segment, so they are neither parsed nor
 * written. An object with a negative component index takes no segment and writes none.
 */
#include "jpeg2000/params/rgn_params.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/segment_helpers.h"
#include "jpeg2000/params/segment_reader.h"

const char kRgnCluster[] = "RGN";
const char Rshift[] = "Rshift";
const char Rlevels[] = "Rlevels";
const char Rweight[] = "Rweight";

namespace {

constexpr int kLargestSensibleShift = 37;

const attribute_declaration kRgnAttributes[] = {
    {Rshift,
     "Up-shift of the foreground samples by 2 to the power of this value before "
     "quantisation; the region's geometry is not signalled.\n\t\t[Default is 0]",
     "I", 0},
    {Rlevels,
     "Number of highest-frequency levels through which the foreground geometry is "
     "propagated.\n\t\t[Default is 4]",
     "I", 0},
    {Rweight,
     "Squared weighting of region code-blocks in rate allocation.\n\t\t[Default "
     "is 1]",
     "F", 0},
};

}  // namespace

rgn_params::rgn_params() : j2k_params(kRgnCluster, true, true, false, true) {
  declare_attributes(kRgnAttributes);
}

bool rgn_params::accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                                        int& component_index) {
  // Two bytes must be present before the component field is read, as it may be two bytes wide.
  if (code != kMarkerRGN || length < 2) return false;
  component_index = read_component_field(body, num_components());
  return true;
}

bool rgn_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                      int tile_part_index) {
  if (tile_part_index != 0 || code != kMarkerRGN || component_index() < 0) return false;
  segment_reader in(body, length, "RGN");
  if (int(in.read(num_components() > 256 ? 2 : 1)) != component_index()) return false;
  if (in.read(1) != 0) report_core_error("Encountered non-Part1 RGN marker segment!");
  set(Rshift, 0, 0, int(in.read(1)));
  in.expect_end();
  return true;
}

void rgn_params::finalize() {
  int value = 0;
  // `Rshift` gets no default here, since emit_marker_segment reads a missing one as 0.
  if (!get(Rlevels, 0, 0, value)) set(Rlevels, 0, 0, 4);
  // This is a warning and no limit: a shift of 40 is still written, and emit_marker_segment raises
  // an error from 256 up.
  if (get(Rshift, 0, 0, value) && value > kLargestSensibleShift) {
    report_core_warning(
        "Up-shift values in the RGN marker segment should not need to exceed 37 under any "
        "circumstances.  The use of a larger value, ",
        value, " in this case, may cause problems.");
  }
}

void rgn_params::copy_attributes(j2k_params* source, int, int, bool, bool, bool) {
  int shift = 0;
  if (source->get(Rshift, 0, 0, shift, false)) set(Rshift, 0, 0, shift);
}

int rgn_params::emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                                    int tile_part_index) {
  if (tile_part_index != 0 || component_index() < 0) return 0;
  int shift = 0;
  int governing = 0;
  if (!get(Rshift, 0, 0, shift)) shift = 0;
  if (!reference || !reference->get(Rshift, 0, 0, governing)) governing = 0;
  // A shift of 0 is written too when the reference has, say, 12, because leaving the segment out
  // would keep the 12 in force.
  if (shift == governing) return 0;
  if (shift < 0 || shift > 255) {
    report_core_error("Illegal ROI up-shift, ", shift, ". Legal range is from 0 to 255!");
  }
  const int component_bytes = num_components() > 256 ? 2 : 1;
  // Marker, length field, style and shift take 6 bytes; with a one-byte component index the
  // segment has 7 bytes and its length field says 5.
  const int length = 6 + component_bytes;
  if (!output) return length;
  output->put_u16(kMarkerRGN);
  output->put_u16(uint32_t(length - 2));
  if (component_bytes == 2) {
    output->put_u16(uint32_t(component_index()));
  } else {
    output->put_byte(uint32_t(component_index()));
  }
  // The style byte; parse_marker_segment raises an error for a value other than 0.
  output->put_byte(0);
  output->put_byte(uint32_t(shift));
  return length;
}
