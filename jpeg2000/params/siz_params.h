// The "SIZ" cluster: canvas, image origin, tile partition, and each
// component's signedness, bit depth, sub-sampling and dimensions. It heads
// the cluster list of a code-stream and has exactly one object.
#pragma once

#include "jpeg2000/params/j2k_params.h"

// Attribute names, shared by every reader of the geometry.
extern const char Sprofile[];
extern const char Ssize[];
extern const char Sorigin[];
extern const char Stiles[];
extern const char Stile_origin[];
extern const char Scomponents[];
extern const char Ssigned[];
extern const char Sprecision[];
extern const char Ssampling[];
extern const char Sdims[];

constexpr uint16_t kMarkerSIZ = 0xFF51;
constexpr int kMaxImageComponents = 16384;
constexpr int kMaxSubsampling = 255;
constexpr int kMaxSamplePrecision = 38;

class siz_params : public j2k_params {
 public:
  siz_params();
  j2k_params* new_instance() override { return nullptr; }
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
  // The error `problem` (which ends by introducing them) followed by this
  // object's attributes as text.
  [[noreturn]] void report_with_attributes(const char* problem);
  int count_records(const char* name);
  int64_t canvas_shift_period(int direction);
};

// ⌈a / b⌉ for positive b, as the canvas geometry rounds.
inline int64_t ceil_ratio(int64_t a, int64_t b) { return a > 0 ? (a - 1) / b + 1 : a / b; }
