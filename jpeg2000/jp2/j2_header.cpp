/*
 * Reads a JP2 header box by handing each sub-box to the member that understands it, then
 * cross-checks the members. Sub-boxes of unknown type are skipped, and so are colour boxes after
 * the first accepted one.
 */
#include "jpeg2000/jp2/j2_header.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_box_codes.h"

void j2_header::read(jp2_input_box& box) {
  // A sub-box of rubber length closes the header box with it.
  while (box.is_open() && sub_box_.open_sub_box(box)) read_sub_box();
  finalize();
  if (!box.close()) {
    report_jp2_error(
        "Encountered a JP2 Header box having data which does not belong to any defined "
        "sub-box.");
  }
}

void j2_header::read_sub_box() {
  switch (sub_box_.get_box_type()) {
    case jp2_image_header_4cc:
      dimensions.read_image_header(sub_box_);
      break;
    case jp2_bits_per_component_4cc:
      dimensions.read_bit_depths(sub_box_);
      break;
    case jp2_colour_4cc:
      if (colour.initialized) {
        sub_box_.close();
      } else {
        colour.read(sub_box_);
      }
      break;
    case jp2_palette_4cc:
      palette.read(sub_box_);
      break;
    case jp2_channel_definition_4cc:
      channels.read_definitions(sub_box_);
      break;
    case jp2_component_mapping_4cc:
      component_map.read(sub_box_);
      break;
    case jp2_resolution_4cc:
      resolution.read(sub_box_);
      break;
    default:
      sub_box_.close();
      break;
  }
}

void j2_header::finalize() {
  // The order matters. The component map needs checked dimensions and palette, and the default
  // space must be chosen before its colour count reaches the channels. The colour comes last
  // because it reads the channels' count and bit depths.
  dimensions.finalize();
  palette.finalize();
  resolution.finalize();
  component_map.finalize(dimensions, palette);
  colour.use_default_space(palette.num_luts > 0 ? palette.num_luts : dimensions.num_components);
  channels.finalize(colour.num_colours);
  channels.apply_component_map(component_map);
  colour.finalize(channels);
}
