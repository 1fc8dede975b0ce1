// Turns the colour channels of a decoded JP2 image into sRGB in place, one
// row at a time, on 16-bit rows of 13 fraction bits. Built from the JP2
// colour description; spaces it cannot convert leave the handle empty.
#pragma once

#include <cstdint>
#include <memory>

class jp2_colour;
class sample_line;

class jp2_srgb_converter {
 public:
  jp2_srgb_converter();
  ~jp2_srgb_converter();
  jp2_srgb_converter(const jp2_srgb_converter&) = delete;
  jp2_srgb_converter& operator=(const jp2_srgb_converter&) = delete;

  // True when the description can be converted.
  bool create(const jp2_colour& colour);
  void clear();
  bool exists() const { return state_ != nullptr; }
  bool conversion_needed() const;
  // False unless the description has one colour (three colours).
  bool convert_grey(sample_line& row, int width);
  bool convert_colour(sample_line& row0, sample_line& row1, sample_line& row2, int width);

  struct state;

 private:
  std::unique_ptr<state> state_;
};
