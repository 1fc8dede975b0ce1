/*
 * Reads the image size, component count and bit depths from the ihdr and bpcc boxes, and checks
 * them before other parts of the header rely on them. read_image_header must come first, since it
 * sets the component count and sizes the depth array that read_bit_depths fills. A depth of 0
 * means unknown, and finalize rejects any that remain.
 */
#include "jpeg2000/jp2/j2_dimensions.h"

#include <cstdint>
#include <cstdlib>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_box_fields.h"

namespace {

constexpr int kMaxComponents = 16384;
constexpr int kMaxBitDepth = 38;

}  // namespace

void j2_dimensions::read_image_header(jp2_input_box& box) {
  // A nonzero count doubles as the mark that an ihdr box was read, which is why it is assigned
  // last below.
  if (num_components != 0) {
    report_jp2_error(
        "Attempting to read a JP2 image header box (ihdr) into a `jp2_dimensions' object which "
        "has previously been initialized!");
  }
  uint32_t box_height = 0, box_width = 0;
  int components = 0;
  uint8_t depth = 0, compression = 0, unknown_space = 0, ipr = 0;
  if (!box.read_big_endian_u32(box_height) || !box.read_big_endian_u32(box_width) ||
      !read_u16(box, components) || !read_u8(box, depth) || !read_u8(box, compression) ||
      !read_u8(box, unknown_space) || !read_u8(box, ipr)) {
    report_jp2_error(
        "Malformed image header box (ihdr) found in JP2-family data source.  Not all fields "
        "were present.");
  }
  if (!box.close()) {
    report_jp2_error(
        "Malformed image header box (ihdr) found in JP2-family data source.  The box appears to "
        "be too long.");
  }
  // The low seven bits of the depth byte hold the depth minus one, so 37 (38 bits) passes and 38
  // fails. 255 is exempt because it is a marker and not a depth.
  if (components == 0 || components > kMaxComponents || compression > 9 || unknown_space > 1 ||
      ipr > 1 || (depth != 0xFF && (depth & 0x7F) >= kMaxBitDepth)) {
    report_jp2_error(
        "Malformed image header box (ihdr) found in JP2-family data source.  The box contains "
        "fields which do not conform to their legal range.");
  }
  // OR-ing the two sizes tests both top bits at once; past this point each fits a signed int.
  if ((box_height | box_width) & 0x80000000u) {
    report_jp2_error(
        "Sorry: Cannot process JP2-family data sources whose image header box contains height "
        "or width values larger than 2^{31}-1.");
  }
  height = int(box_height);
  width = int(box_width);
  compression_type = compression;
  unknown_colour_space = unknown_space != 0;
  intellectual_property = ipr != 0;
  // Depth byte 255: the depths follow in a bpcc box.
  bit_depths.grow(components, depth == 0xFF ? 0 : bit_depth_from_byte(depth));
  num_components = components;
}

void j2_dimensions::read_bit_depths(jp2_input_box& box) {
  // One byte per component, in component order; bytes left over make close fail below.
  for (int c = 0; c < num_components; ++c) {
    uint8_t depth = 0;
    if (!read_u8(box, depth)) {
      report_jp2_error(
          "Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
          "contains insufficient bit-depth specifiers.");
    }
    if ((depth & 0x7F) >= kMaxBitDepth) {
      report_jp2_error(
          "Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
          "contains an illegal bit-depth specifier.  Bit depths may not exceed 38 bits per "
          "sample.");
    }
    // Replaces whatever depth the ihdr box gave this component.
    bit_depths[c] = bit_depth_from_byte(depth);
  }
  if (!box.close()) {
    report_jp2_error(
        "Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
        "appears to be too long.");
  }
}

void j2_dimensions::finalize() {
  bool valid = num_components >= 1 && num_components <= kMaxComponents;
  // Testing `valid` first keeps an out-of-range count from indexing the array, and ends the loop
  // at the first bad depth.
  for (int c = 0; valid && c < num_components; ++c) {
    valid = bit_depths[c] != 0 && std::abs(bit_depths[c]) <= kMaxBitDepth;
  }
  if (!valid) {
    report_jp2_error(
        "Incomplete or invalid dimensional information provided when initializing a "
        "`jp2_dimensions' object.");
  }
  // The initial -1 fails here, so a compression type must have been set.
  if (compression_type < 0 || compression_type > 9) {
    report_jp2_error(
        "Invalid compression type value provided when initializing a `jp2_dimensions' object.");
  }
}

int jp2_dimensions::get_bit_depth(int component) const {
  // Drops the sign that marks signed samples: -12 gives 12, and get_signed reports the sign.
  return std::abs(state_->bit_depths[component]);
}
