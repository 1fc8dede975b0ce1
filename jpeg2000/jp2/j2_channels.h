// The channel description of a JP2 header ("cdef", completed from the
// colour space and the component map) and its handle.
#pragma once

#include "jpeg2000/jp2/jp2_array.h"

class jp2_input_box;
class j2_component_map;

// How one of a colour's reproduction functions (0 intensity, 1 opacity,
// 2 pre-multiplied opacity) is fed.
struct j2_channel_function {
  int cmap_channel = -1;
  int codestream = -1;
  int component = -1;
  int lut = -1;
  bool all_colours = false;  // defined once for every colour
};

struct j2_colour_channel {
  j2_channel_function functions[3];
  // Of the intensity channel.
  int bit_depth = -1;
  bool is_signed = false;
};

class j2_channels {
 public:
  void read_definitions(jp2_input_box& box);
  // Against the colours of the colour space; 0 keeps the current count.
  void finalize(int colour_space_colours);
  // Resolves the channels of the component map (code-stream 0).
  void apply_component_map(const j2_component_map& map);

  int num_colours = 0;
  jp2_array<j2_colour_channel> colours;

 private:
  void share_all_colour_definitions();
};

class jp2_channels {
 public:
  jp2_channels() = default;
  explicit jp2_channels(const j2_channels* state) : state_(state) {}
  bool exists() const { return state_ != nullptr; }

  int get_colour_count() const { return state_->num_colours; }
  // False when the colour's intensity (opacity) is fed by no code-stream.
  bool get_colour_mapping(int colour, int& component, int& lut, int& codestream) const;
  bool get_opacity_mapping(int colour, int& component, int& lut, int& codestream) const;

 private:
  bool get_mapping(int colour, int function, int& component, int& lut, int& codestream) const;
  const j2_channels* state_ = nullptr;
};
