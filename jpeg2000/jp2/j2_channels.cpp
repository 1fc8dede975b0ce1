/*
 * Collects which channel supplies the colour and opacity of each image colour, then resolves those
 * channels to codestream components and lookup tables. Definitions are read first if there are
 * any, finalize then fixes the number of colours and fills the gaps, and the component map is
 * applied last. A negative `cmap_channel` means that no channel is assigned, and a negative
 * `codestream` that the mapping is unresolved.
 */
#include "jpeg2000/jp2/j2_channels.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2_component_map.h"
#include "jpeg2000/jp2/jp2_box_fields.h"

namespace {

const char kDuplicateDefinition[] =
    "Malformed channel definition (cdef) box found in JP2-family data source.  The box appears "
    "to provide multiple channels with the same Assoc/Typ values.";

}  // namespace

void j2_channels::read_definitions(jp2_input_box& box) {
  if (num_colours > 0) {
    report_jp2_error(
        "Attempting to read a JP2 channel definitions (cdef) or JPX opacity (opct) box into a "
        "`j2_channels' object which has already been initialized.");
  }
  int count = 0;
  if (!read_u16(box, count) || count == 0) {
    report_jp2_error(
        "Malformed channel definition (cdef) box found in JP2-family data source.  Missing or "
        "invalid fields.");
  }
  for (int d = 0; d < count; ++d) {
    int channel = 0, type = 0, association = 0;
    if (!read_u16(box, channel) || !read_u16(box, type) || !read_u16(box, association) ||
        (type > 2 && type != 0xFFFF)) {
      report_jp2_error(
          "Malformed channel definition (cdef) box found in JP2-family data source.  Missing or "
          "invalid channel association information.");
    }
    // 0xFFFF leaves the type or association unspecified, so the entry describes nothing that can
    // be stored.
    if (type == 0xFFFF || association == 0xFFFF) continue;
    // Association 0 means the whole image and is parked in colour 0 until finalize spreads it;
    // association 3 goes to colour 2.
    const int colour = association == 0 ? 0 : association - 1;
    if (colour >= colours.capacity()) {
      colours.grow(int64_t(colours.capacity()) + 3 + colour, j2_colour_channel());
    }
    if (colour >= num_colours) num_colours = colour + 1;
    j2_channel_function& function = colours[colour].functions[type];
    // Associations 0 and 1 land in the same slot, so giving both for one type also counts as a
    // duplicate.
    if (function.cmap_channel >= 0) report_jp2_error(kDuplicateDefinition);
    function.cmap_channel = channel;
    function.all_colours = association == 0;
  }
  if (!box.close()) {
    report_jp2_error(
        "Malformed channel definition (cdef) box found in JP2-family data source.  The box "
        "appears to be too long.");
  }
}

// Passing 0 accepts the number of colours that the definitions imply. Call it once: after sharing,
// the copied definitions would look like duplicates to a second call.
void j2_channels::finalize(int colour_space_colours) {
  const int wanted = colour_space_colours == 0 ? num_colours : colour_space_colours;
  if (num_colours > wanted) {
    report_jp2_error(
        "A `jp2_channels' object indicates the presence of more colour channels than the number "
        "which is associated with the specified colour space.  This may happen while reading a "
        "JP2-family data source which contains an illegal channel definitions (cdef) box, or it "
        "may happen while writing a JP2-family file if the `jp2_channels' object has been "
        "incorrectly initialized.");
  }
  if (num_colours < wanted) {
    const bool defined = num_colours > 0;
    colours.grow(wanted, j2_colour_channel());
    // The identity mapping applies only when nothing was defined. If a three-colour space has
    // definitions for just two colours, the third stays unassigned and is reported below.
    if (!defined) {
      for (int c = 0; c < wanted; ++c) colours[c].functions[0].cmap_channel = c;
    }
    num_colours = wanted;
  }
  // Needs the final colour count, and must precede the completeness check, since a whole-image
  // colour definition may be what fills the other colours.
  share_all_colour_definitions();
  for (int c = 0; c < num_colours; ++c) {
    if (colours[c].functions[0].cmap_channel < 0) {
      report_jp2_error(
          "Incomplete set of colour channel definitions found in a `jp2_channels' object.  This "
          "is likely due to a malformed channel definitions (cdef) box in the JP2-family data "
          "source.");
    }
  }
}

// Copies each whole-image definition from colour 0 to the others. With three colours and an
// opacity channel 3 of association 0, all three end up with opacity channel 3.
void j2_channels::share_all_colour_definitions() {
  if (num_colours == 0) return;
  for (int f = 0; f < 3; ++f) {
    const j2_channel_function shared = colours[0].functions[f];
    if (!shared.all_colours) continue;
    for (int c = 1; c < num_colours; ++c) {
      j2_channel_function& function = colours[c].functions[f];
      // A colour with its own definition of this type conflicts with the shared one.
      if (function.cmap_channel >= 0) report_jp2_error(kDuplicateDefinition);
      function = shared;
    }
  }
}

void j2_channels::apply_component_map(const j2_component_map& map) {
  // Without definitions, each mapped channel becomes a colour of its own, in order.
  if (num_colours == 0) finalize(map.num_channels);
  for (int c = 0; c < num_colours; ++c) {
    for (int f = 0; f < 3; ++f) {
      j2_channel_function& function = colours[c].functions[f];
      // Functions without a channel, or with one beyond the map, are left as they were.
      if (function.cmap_channel < 0 || function.cmap_channel >= map.num_channels) continue;
      const j2_mapped_channel& mapped = map.channels[function.cmap_channel];
      function.codestream = 0;
      function.component = mapped.component;
      function.lut = mapped.lut;
      // Precision and sign come from the colour channel alone; an opacity channel does not change
      // them.
      if (f == 0) {
        colours[c].bit_depth = mapped.bit_depth;
        colours[c].is_signed = mapped.is_signed;
      }
    }
  }
}

// On false the outputs are left untouched, so callers must test the result before using them.
bool jp2_channels::get_mapping(int colour, int function, int& component, int& lut,
                               int& codestream) const {
  const j2_channel_function& mapping = state_->colours[colour].functions[function];
  if (mapping.codestream < 0) return false;
  component = mapping.component;
  lut = mapping.lut;
  codestream = mapping.codestream;
  return true;
}

bool jp2_channels::get_colour_mapping(int colour, int& component, int& lut, int& codestream) const {
  return get_mapping(colour, 0, component, lut, codestream);
}

bool jp2_channels::get_opacity_mapping(int colour, int& component, int& lut,
                                       int& codestream) const {
  return get_mapping(colour, 1, component, lut, codestream);
}
