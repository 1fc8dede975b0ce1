// The "POC" cluster: progression order changes. Each instance of a tile's
// object holds the records of one POC marker segment, in reading order.
#pragma once

#include "jpeg2000/params/j2k_params.h"

extern const char kPocCluster[];
extern const char Porder[];

constexpr uint16_t kMarkerPOC = 0xFF5F;

class poc_params : public j2k_params {
 public:
  poc_params();
  j2k_params* new_instance() override { return new poc_params; }
  void copy_attributes(j2k_params* source, int skip_components, int discard_levels, bool transpose,
                       bool vflip, bool hflip) override;
  int emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                          int tile_part_index) override;
  bool accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                              int& component_index) override;
  bool parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                            int tile_part_index) override;

 private:
  int component_field_bytes();
};
