/*
 * Builds the list that says, for each channel, which image component feeds it and through which
 * palette table. read only decodes the box, leaving depths unknown; finalize checks the references
 * and fills in depth and sign once the dimensions and the palette are complete. Without a palette,
 * finalize makes the list itself, one direct channel per component.
 */
#include "jpeg2000/jp2/j2_component_map.h"

#include <cstdlib>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2_dimensions.h"
#include "jpeg2000/jp2/j2_palette.h"
#include "jpeg2000/jp2/jp2_box_fields.h"

void j2_component_map::read(jp2_input_box& box) {
  if (num_channels > 0) {
    report_jp2_error(
        "Attempting to initialize a `j2_component_map' object multiple times.  Problem "
        "encountered while parsing a JP2 Component Mapping (cmap) box!");
  }
  box_seen = true;
  // Each channel takes four bytes: two for the component, one for the mapping type and one for the
  // palette column. A body of 12 bytes thus describes 3 channels.
  const int body_length = box.remaining_bytes();
  if (body_length <= 0 || body_length % 4 != 0) {
    report_jp2_error(
        "Malformed component mapping (cmap) box encountered in JP2-family data source.  The "
        "body of any such box must contain exactly four bytes for each cmap-channel and there "
        "must be at least one cmap-channel.");
  }
  // Channel by channel: the box only claims its length, the bytes may end.
  for (int n = 0; n < body_length / 4; ++n) {
    int component = 0;
    uint8_t mapping_type = 0, column = 0;
    if (!read_u16(box, component) || !read_u8(box, mapping_type) || !read_u8(box, column) ||
        mapping_type > 1) {
      report_jp2_error(
          "Malformed component mapping (cmap) box encountered in JP2-family data source.  "
          "Invalid or truncated mapping specs.");
    }
    channels.grow(int64_t(n) + 1, j2_mapped_channel(), true);
    // The column counts only for mapping type 1; otherwise -1 marks a direct channel. The depth
    // stays -1 until finalize.
    channels[n] = {component, mapping_type == 1 ? int(column) : -1, -1, false};
    num_channels = n + 1;
  }
  box.close();
}

void j2_component_map::finalize(const j2_dimensions& image, const j2_palette& tables) {
  // Only the addresses are kept, so both objects must outlive this map; in j2_header they are
  // sibling members.
  dimensions = &image;
  palette = &tables;
  if (tables.num_luts == 0) {
    if (box_seen) {
      report_jp2_error(
          "JP2-family data source appears to contain a Component Mapping (cmap) box without any "
          "matching Palette (pclr) box.  Palette and Component Mapping boxes must be in "
          "one-to-one correspondence.");
    }
    channels.grow(image.num_components);
    for (int c = 0; c < image.num_components; ++c) {
      const int depth = image.bit_depths[c];
      // The sign of the stored depth carries signedness: -8 becomes 8 bits, signed.
      channels[c] = {c, -1, std::abs(depth), depth < 0};
    }
    num_channels = image.num_components;
    return;
  }
  box_seen = true;
  for (int n = 0; n < num_channels; ++n) {
    j2_mapped_channel& channel = channels[n];
    // `lut` needs no lower check, as read stores either -1 or a byte value.
    if (channel.component < 0 || channel.component >= image.num_components ||
        channel.lut >= tables.num_luts) {
      report_jp2_error(
          "JP2-family data source appears to contain an illegal Component Mapping (cmap) box, one "
          "of whose channels refers to a non-existent image component or palette lookup table.");
    }
    // A palette replaces the samples it looks up, so a mapped channel has the depth of its table
    // column and not that of the component.
    const int depth =
        channel.lut >= 0 ? tables.bit_depths[channel.lut] : image.bit_depths[channel.component];
    channel.bit_depth = std::abs(depth);
    channel.is_signed = depth < 0;
  }
}
