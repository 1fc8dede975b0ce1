// Image dimensions and component bit depths of a JP2 header ("ihdr" and
// "bpcc"), and the handle through which they are read.
#pragma once

#include "jpeg2000/jp2/jp2_array.h"

class jp2_input_box;

class j2_dimensions {
 public:
  void read_image_header(jp2_input_box& box);
  void read_bit_depths(jp2_input_box& box);
  // Checks that every component has its depth.
  void finalize();

  int height = 0;
  int width = 0;
  int compression_type = -1;
  int num_components = 0;
  bool unknown_colour_space = false;
  bool intellectual_property = false;
  // Per component: +p unsigned, -p signed, 0 while unknown.
  jp2_array<int> bit_depths;
};

class jp2_dimensions {
 public:
  jp2_dimensions() = default;
  explicit jp2_dimensions(const j2_dimensions* state) : state_(state) {}
  bool exists() const { return state_ != nullptr; }

  int get_num_components() const { return state_->num_components; }
  int get_height() const { return state_->height; }
  int get_width() const { return state_->width; }
  int get_bit_depth(int component) const;
  bool get_signed(int component) const { return state_->bit_depths[component] < 0; }

 private:
  const j2_dimensions* state_ = nullptr;
};
