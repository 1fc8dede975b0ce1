// The "CRG" cluster: registration offsets of the components on the canvas.
#pragma once

#include "jpeg2000/params/j2k_params.h"

// Defined once in the source file; clusters are looked up by comparing this text, not its address.
extern const char kCrgCluster[];
extern const char CRGoffset[];

constexpr uint16_t kMarkerCRG = 0xFF63;

// Holds one record per component in a single main-header object, instead of using
// component-specific objects.
class crg_params : public j2k_params {
 public:
  crg_params();
  j2k_params* new_instance() override { return new crg_params; }
  void copy_attributes(j2k_params* source, int skip_components, int discard_levels, bool transpose,
                       bool vflip, bool hflip) override;
  int emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                          int tile_part_index) override;
  bool accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                              int& component_index) override;
  bool parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                            int tile_part_index) override;

 private:
  // Asks the SIZ cluster on each call, so no count is stored here that could go stale.
  int image_components();
};
