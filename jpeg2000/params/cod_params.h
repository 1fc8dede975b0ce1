// The "COD" cluster: the coding style. The main-header object holds the COD
// marker segment, tile objects a tile-header COD, component objects a COC.
#pragma once

#include "jpeg2000/params/j2k_params.h"

extern const char kCodCluster[];
extern const char Cycc[];
extern const char Clayers[];
extern const char Cuse_sop[];
extern const char Cuse_eph[];
extern const char Corder[];
extern const char Calign_blk_last[];
extern const char Clevels[];
extern const char Creversible[];
extern const char Ckernels[];
extern const char Cuse_precincts[];
extern const char Cprecincts[];
extern const char Cblk[];
extern const char Cmodes[];
extern const char Cweight[];
extern const char Clev_weights[];
extern const char Cband_weights[];

// The codes parse_marker_segment compares against: an object for all components takes only the
// first, a component object only the second.
constexpr uint16_t kMarkerCOD = 0xFF52;
constexpr uint16_t kMarkerCOC = 0xFF53;
constexpr int kMaxDwtLevels = 32;
// The error text in finalize spells this limit out as a number, so both must change together.
constexpr int kMaxQualityLayers = 16384;
// The largest exponent that the four bits per direction in a precinct byte can hold.
constexpr int kMaxPrecinctExponent = 15;

// `Ckernels` values.
constexpr int Ckernels_W9X7 = 0;
// Both values must agree with the numbers in the Ckernels pattern of the attribute table.
constexpr int Ckernels_W5X3 = 1;

class cod_params : public j2k_params {
 public:
  // Declares the attributes, so objects from new_instance have them too.
  cod_params();
  j2k_params* new_instance() override { return new cod_params; }
  void copy_attributes(j2k_params* source, int skip_components, int discard_levels, bool transpose,
                       bool vflip, bool hflip) override;
  int emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                          int tile_part_index) override;
  bool accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                              int& component_index) override;
  bool parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                            int tile_part_index) override;
  // Run it after parsing, as it supplies defaults for what lookups don't find.
  void finalize() override;
};
