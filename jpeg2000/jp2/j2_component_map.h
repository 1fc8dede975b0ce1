// The component mapping of a JP2 header ("cmap"): which image component,
// through which palette table, feeds each channel.
#pragma once

#include "jpeg2000/jp2/jp2_array.h"

class jp2_input_box;
class j2_dimensions;
class j2_palette;

struct j2_mapped_channel {
  int component;
  int lut;  // -1 for none
  int bit_depth;
  bool is_signed;
};

class j2_component_map {
 public:
  void read(jp2_input_box& box);
  // One channel per component without a palette; with one, checks the
  // box's channels against the components and tables.
  void finalize(const j2_dimensions& dimensions, const j2_palette& palette);

  bool box_seen = false;
  const j2_dimensions* dimensions = nullptr;
  const j2_palette* palette = nullptr;
  int num_channels = 0;
  jp2_array<j2_mapped_channel> channels;
};
