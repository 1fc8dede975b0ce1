/*
 * Works out which image component feeds each output channel and how its samples are to be read,
 * from the JP2 colour, channel, palette and dimension descriptions. configure clears the mapping,
 * prepares the sRGB converter and fills the colour channels; opacity is a separate step that
 * appends one channel behind them and so needs num_colour_channels set first. The per-channel
 * vectors are resized together, so a channel must be inside the count before set_channel fills it.
 */
#include "jpeg2000/render/channel_mapping.h"

#include <algorithm>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_source.h"

namespace {

const char kColoursNotConverted[] =
    "The colours of this image are not converted: its embedded ICC profile (colour method 3, "
    "any ICC profile) is not a monochrome or three-colour matrix profile of the input or display "
    "class, the only kinds converted to sRGB here.  The samples are written as they are.";

}  // namespace

void j2k_channel_mapping::reset() {
  num_channels = num_colour_channels = palette_bits = 0;
  source_components.clear();
  default_rendering_precision.clear();
  default_rendering_signed.clear();
  palette.clear();
  converter.clear();
}

void j2k_channel_mapping::set_channel_count(int count) {
  count = std::max(count, 0);
  const size_t n = size_t(count);
  source_components.resize(n, -1);
  default_rendering_precision.resize(n, 8);
  default_rendering_signed.resize(n, false);
  palette.resize(n);  // frees the dropped channels' tables at once
  num_channels = count;
}

// A negative lut reads the component's own samples and takes depth and sign from the image header;
// otherwise the component holds indices, and depth and sign come from the table.
void j2k_channel_mapping::set_channel(int c, int component, int lut, const jp2_palette& lookup,
                                      const jp2_dimensions& dimensions) {
  source_components[size_t(c)] = component;
  if (lut < 0) {
    if (component >= dimensions.get_num_components()) {
      region_error(
          "A JP2 channel refers to an image component which the image header does not have.");
    }
    default_rendering_precision[size_t(c)] = dimensions.get_bit_depth(component);
    default_rendering_signed[size_t(c)] = dimensions.get_signed(component);
    return;
  }
  if (!lookup.exists() || lut >= lookup.get_num_luts() || lookup.get_num_entries() < 1) {
    region_error("A JP2 channel refers to a palette lookup table which the header does not have.");
  }
  const int entries = lookup.get_num_entries();
  // Smallest index width that covers the entries, at least 1: 200 entries need 8 bits, and one
  // entry still gets a table of two.
  int bits = 1;
  while ((1 << bits) < entries) ++bits;
  palette_bits = bits;
  std::vector<int16_t>& table = palette[size_t(c)];
  table.assign(size_t(1) << bits, 0);
  lookup.get_lut(lut, table.data());
  // Indices past the last entry repeat it: with 200 entries, slots 200 to 255 copy slot 199, so an
  // index of palette_bits bits stays inside the table.
  std::fill(table.begin() + entries, table.end(), table[size_t(entries - 1)]);
  default_rendering_precision[size_t(c)] = lookup.get_bit_depth(lut);
  default_rendering_signed[size_t(c)] = lookup.get_signed(lut);
}

bool j2k_channel_mapping::configure(const jp2_colour& colour, const jp2_channels& channels,
                                    int codestream, const jp2_palette& lookup,
                                    const jp2_dimensions& dimensions) {
  reset();
  // Before the header was read the descriptions are empty.
  if (!colour.exists() || !channels.exists() || !dimensions.exists()) return false;
  if (!converter.create(colour)) {
    // An unrestricted profile may describe colours that no sRGB conversion
    // here covers: the samples are shown as they are, and the user told so.
    if (colour.get_space() != kJp2IccAny) return false;
    report_core_warning(kColoursNotConverted);
  }
  const int colours = channels.get_colour_count();
  if (colours < 1) {
    region_error("JP2 object supplied to `j2k_channel_mapping::configure' has no colour channels!");
  }
  set_channel_count(colours);
  num_colour_channels = colours;
  for (int c = 0; c < colours; ++c) {
    int component = -1, lut = -1, stream = -1;
    if (!channels.get_colour_mapping(c, component, lut, stream) || stream != codestream) {
      // Colour channels already set are cleared again, so no partial mapping goes with the false
      // result.
      reset();
      return false;
    }
    set_channel(c, component, lut, lookup, dimensions);
  }
  return true;
}

// Uses code-stream 0 and returns nothing but true, since a failed configure becomes an error. A
// missing opacity channel is no failure: the result of add_opacity_channel is ignored.
bool j2k_channel_mapping::configure_from_source(const jp2_source& source, bool skip_opacity) {
  const jp2_channels channels = source.get_channels();
  const jp2_palette lookup = source.get_palette();
  const jp2_dimensions dimensions = source.get_dimensions();
  if (!configure(source.get_colour(), channels, 0, lookup, dimensions)) {
    region_error(
        "Cannot perform colour conversion from the colour description embedded in a JP2 (or "
        "JP2-compatible) data source, to the sRGB colour space.  This should not happen with truly "
        "JP2-compatible descriptions.");
  }
  if (!skip_opacity) add_opacity_channel(channels, 0, lookup, dimensions);
  return true;
}

bool j2k_channel_mapping::add_opacity_channel(const jp2_channels& channels, int codestream,
                                              const jp2_palette& lookup,
                                              const jp2_dimensions& dimensions) {
  const int colours = channels.exists() ? channels.get_colour_count() : 0;
  // Drops whatever an earlier call appended, so repeated calls do not pile up channels.
  set_channel_count(num_colour_channels);
  if (colours < 1) return false;
  int candidate_component = -1, candidate_lut = -1;
  // The first colour proposes the opacity channel; a later colour without an opacity mapping in
  // this code-stream withdraws it, as the one appended channel has to serve them all.
  for (int c = 0; c < colours; ++c) {
    int component = -1, lut = -1, stream = -1;
    const bool mapped =
        channels.get_opacity_mapping(c, component, lut, stream) && stream == codestream;
    if (mapped && c == 0) {
      candidate_component = component;
      candidate_lut = lut;
    } else if (!mapped || (component != candidate_component && lut != candidate_lut)) {
      candidate_component = candidate_lut = -1;
    }
    if (candidate_component < 0) break;  // once lost, it stays lost
  }
  if (candidate_component < 0) return false;
  // The count grows first, since set_channel writes at index num_colour_channels, which is the new
  // last channel.
  set_channel_count(num_colour_channels + 1);
  set_channel(num_colour_channels, candidate_component, candidate_lut, lookup, dimensions);
  return true;
}
