// The "QCD" cluster: quantisation. The main-header object holds the QCD
// marker segment, tile objects a tile-header QCD, component objects a QCC.
// Subband records run LL_D, then HL, LH, HH of each level from D down to 1.
#pragma once

#include "jpeg2000/params/j2k_params.h"

extern const char kQcdCluster[];
extern const char Qguard[];
extern const char Qderived[];
extern const char Qstep[];
extern const char Qabs_steps[];
extern const char Qabs_ranges[];

constexpr uint16_t kMarkerQCD = 0xFF5C;
constexpr uint16_t kMarkerQCC = 0xFF5D;

class qcd_params : public j2k_params {
 public:
  qcd_params();
  j2k_params* new_instance() override { return new qcd_params; }
  void copy_attributes(j2k_params* source, int skip_components, int discard_levels, bool transpose,
                       bool vflip, bool hflip) override;
  int emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                          int tile_part_index) override;
  bool accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                              int& component_index) override;
  bool parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                            int tile_part_index) override;
  void finalize() override;

 private:
  int count_explicit_records(const char* name);
  void finalize_reversible(int guard_bits, int levels, int subbands);
  void make_steps_representable(bool derived, int subbands);
  // Fills the steps from a base step and marks them derived.
  void derive_steps_from(float base_step, int levels, int kernels, bool derived);
};

// The marker form of a quantisation step: exponent e (0..31) and 11-bit
// mantissa m, standing for (1 + m / 2048) / 2^e.
void step_to_exponent_mantissa(float step, int& exponent, int& mantissa);

// The step that exponent and mantissa stand for.
float step_from_exponent_mantissa(int exponent, int mantissa);

// Fills `Qabs_steps` of target from a base step through the synthesis energy
// gains of the kernel: the LL step, then, unless only the LL step is kept
// (derived), HL, LH and HH of each level from `levels` down to 1.
void derive_step_sizes(j2k_params* target, int levels, int kernel_id, float base_step,
                       bool derived);
