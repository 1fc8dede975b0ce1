// Which code-stream component feeds each output channel of the region
// decompressor, how many of the channels are colour channels, each
// channel's default precision and signedness, its palette table, and the
// converter of the colour channels to sRGB.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg2000/jp2/j2_channels.h"
#include "jpeg2000/jp2/j2_colour.h"
#include "jpeg2000/jp2/j2_dimensions.h"
#include "jpeg2000/jp2/j2_palette.h"
#include "jpeg2000/render/srgb_converter.h"

class jp2_source;

class j2k_channel_mapping {
 public:
  j2k_channel_mapping() = default;

  void reset();
  // Lowering the count drops the channels behind it with their tables; new
  // channels read no component, at precision 8, unsigned, without a table.
  void set_channel_count(int count);
  // False for a description that cannot be converted to sRGB, a channel of
  // another code-stream, or an empty description; no colours is an error.
  // An unrestricted ICC profile that cannot be converted leaves the colours
  // as they are, with a warning.
  bool configure(const jp2_colour& colour, const jp2_channels& channels, int codestream,
                 const jp2_palette& palette, const jp2_dimensions& dimensions);
  // The conversion error when configure fails.
  bool configure_from_source(const jp2_source& source, bool skip_opacity);
  bool add_opacity_channel(const jp2_channels& channels, int codestream, const jp2_palette& palette,
                           const jp2_dimensions& dimensions);

  int num_channels = 0;
  int num_colour_channels = 0;
  std::vector<int> source_components;
  std::vector<int> default_rendering_precision;
  std::vector<bool> default_rendering_signed;
  int palette_bits = 0;
  // Tables of 2^palette_bits entries with 13 fraction bits; empty: none.
  std::vector<std::vector<int16_t>> palette;
  jp2_srgb_converter converter;

 private:
  // Points channel `c` at `component`, through table `lut` when it is not
  // negative.
  void set_channel(int c, int component, int lut, const jp2_palette& palette,
                   const jp2_dimensions& dimensions);
};
