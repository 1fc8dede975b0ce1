// The palette of a JP2 header ("pclr") and its handle. Entries are kept
// left-justified and centred on zero in signed 32-bit words.
#pragma once

#include <cstdint>

#include "jpeg2000/jp2/jp2_array.h"

class jp2_input_box;

class j2_palette {
 public:
  void read(jp2_input_box& box);
  void finalize();

  int presence = 0;
  int num_luts = 0;
  int num_entries = 0;
  jp2_array<int> bit_depths;  // per table, signed as for components
  // Table by table, each of `num_entries` values.
  jp2_array<int32_t> entries;

 private:
  void read_entries(jp2_input_box& box);
};

class jp2_palette {
 public:
  jp2_palette() = default;
  explicit jp2_palette(const j2_palette* state) : state_(state) {}
  bool exists() const { return state_ != nullptr; }

  int get_num_luts() const { return state_->num_luts; }
  int get_num_entries() const { return state_->num_entries; }
  int get_bit_depth(int lut) const;
  bool get_signed(int lut) const { return state_->bit_depths[lut] < 0; }
  // The table's entries in the nominal range -0.5 .. 0.5 with 13 fraction
  // bits: -4096 .. 4095.
  void get_lut(int lut, int16_t* values) const;

 private:
  const j2_palette* state_ = nullptr;
};
