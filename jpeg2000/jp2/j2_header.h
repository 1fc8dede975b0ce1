// Everything a JP2 header box describes, read from its sub-boxes and
// checked against each other.
#pragma once

#include "base/memory_manager.h"
#include "jpeg2000/jp2/j2_channels.h"
#include "jpeg2000/jp2/j2_colour.h"
#include "jpeg2000/jp2/j2_component_map.h"
#include "jpeg2000/jp2/j2_dimensions.h"
#include "jpeg2000/jp2/j2_palette.h"
#include "jpeg2000/jp2/j2_resolution.h"
#include "jpeg2000/jp2/jp2_input_box.h"

class j2_header : public ManagedObject {
 public:
  // Reads the open header box `box`, its sub-boxes one by one, and closes it.
  void read(jp2_input_box& box);

  j2_dimensions dimensions;
  j2_colour colour;
  j2_palette palette;
  j2_component_map component_map;
  j2_channels channels;
  j2_resolution resolution;

 private:
  void read_sub_box();
  void finalize();

  // Opens the sub-boxes of the header box in turn.
  jp2_input_box sub_box_;
};
