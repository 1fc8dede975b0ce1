// An ICC profile embedded in a JP2 colour description: its header and tag
// table are checked once, and the tone curves and colorants that sRGB
// conversion needs are found.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/jp2/jp2_array.h"

// Thrown by parse for a profile that cannot describe colour.
struct unusable_icc_profile {
  const char* reason;
};

class j2_icc_profile : public ManagedObject {
 public:
  // Checks the first `bytes_read` bytes of `bytes`, which the colour box
  // filled; a malformed profile, or one whose colorants or tone curves
  // describe no colours, throws unusable_icc_profile.
  void parse(int bytes_read);

  int get_num_colours() const { return num_colours_; }
  // 2^bits values of the channel's tone curve for inputs i / (2^bits - 1);
  // false when the profile cannot give it.
  bool get_tone_curve(int channel, float* values, int bits) const;
  // The 3 × 3 matrix from linear red, green and blue to X, Y, Z, row by row.
  bool get_colorant_matrix(float* matrix) const;

  jp2_array<uint8_t> bytes;

 private:
  uint32_t word_at(int64_t offset) const;
  void read_tag(uint32_t signature, uint32_t offset, uint32_t length);
  // A `curv' or `para' element for curve slot `slot`, inside the profile.
  void read_tone_curve(int slot, uint32_t offset, uint32_t length);
  void check_completeness();
  // Colorants that span a colour space and gammas of a usable size.
  void check_values() const;
  // Tone curves and colorants can be used: input or display, XYZ, complete.
  bool usable() const;

  int length_ = 0;
  int num_colours_ = 0;
  bool pcs_is_xyz_ = false;
  bool input_class_ = false;
  bool display_class_ = false;
  bool curves_incomplete_ = false;
  int curve_offsets_[3] = {0, 0, 0};            // of each curve's entry count or function type
  bool parametric_[3] = {false, false, false};  // the curve is a `para' function
  int colorant_offsets_[3] = {0, 0, 0};         // of each XYZ triple
};
