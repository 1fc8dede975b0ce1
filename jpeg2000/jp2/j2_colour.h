// The colour description of a JP2 header ("colr"): an enumerated space, an
// embedded ICC profile or a vendor's space, and its handle.
#pragma once

#include <cstdint>

#include "jpeg2000/jp2/j2_icc_profile.h"
#include "jpeg2000/jp2/jp2_array.h"

class jp2_input_box;
class j2_channels;

// Spaces beyond the enumerated ones.
constexpr int kJp2IccMonochrome = 100;  // restricted profile, one colour
constexpr int kJp2IccRestricted = 101;  // restricted profile, more colours
constexpr int kJp2IccAny = 102;         // unrestricted profile
constexpr int kJp2VendorSpace = 200;
constexpr int kJp2CIELab = 14;
constexpr int kJp2SRgb = 16;
constexpr int kJp2Greyscale = 17;
constexpr int kJp2CIEJab = 19;

class j2_colour {
 public:
  j2_colour() = default;
  ~j2_colour() { delete profile; }
  j2_colour(const j2_colour&) = delete;
  j2_colour& operator=(const j2_colour&) = delete;

  // Accepts the box unless its enumerated space is unknown.
  void read(jp2_input_box& box);
  // Completes the description from the channels: vendor colours, and the
  // default parameters of CIELab and CIEJab.
  void finalize(const j2_channels& channels);
  // After a profile was ignored and no other colour box described the
  // image: sRGB for three colours or more, else greyscale.
  void use_default_space(int colours);

  bool initialized = false;
  int space = 0;
  int num_colours = 0;
  int precisions[3] = {-1, -1, -1};
  j2_icc_profile* profile = nullptr;
  uint8_t vendor_uuid[16] = {};
  int vendor_data_length = 0;
  jp2_array<uint8_t> vendor_data;
  // L (or J), a, b.
  int ranges[3] = {-1, -1, -1};
  int offsets[3] = {0, 0, 0};
  uint32_t illuminant = 0;
  uint16_t temperature = 0;
  int precedence = 0;
  bool profile_ignored = false;  // an embedded profile described no colours

 private:
  // False when the space number is not one we know.
  bool read_enumerated(jp2_input_box& box);
  void read_lab_parameters(jp2_input_box& box);
  // False when the profile is ignored.
  bool read_profile(jp2_input_box& box, int method);
  void read_vendor(jp2_input_box& box);
  void apply_lab_defaults();
};

class jp2_colour {
 public:
  jp2_colour() = default;
  explicit jp2_colour(const j2_colour* state) : state_(state) {}
  bool exists() const { return state_ != nullptr; }

  int get_space() const { return state_->space; }
  int get_num_colours() const { return state_->num_colours; }
  int get_precedence() const { return state_->precedence; }
  // Of colour 0 (L or J), 1 (a) and 2 (b), for CIELab and CIEJab.
  int get_precision(int colour) const { return state_->precisions[colour]; }
  int get_range(int colour) const { return state_->ranges[colour]; }
  int get_offset(int colour) const { return state_->offsets[colour]; }
  uint32_t get_illuminant() const { return state_->illuminant; }
  uint16_t get_temperature() const { return state_->temperature; }
  // Null unless the description is an embedded profile.
  const j2_icc_profile* get_icc_profile() const { return state_->profile; }

 private:
  const j2_colour* state_ = nullptr;
};
