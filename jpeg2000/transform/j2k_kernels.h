// A wavelet kernel described by its lifting network: lifting factors, the
// reversible downshifts, the four impulse responses with their normalising
// scales, and the energy and BIBO gains that size the arithmetic of the
// quantisation and the synthesis.
#pragma once

#include "jpeg2000/transform/centred_array.h"

class j2k_kernels {
 public:
  // Kernel ids as `Ckernels` gives them: 0 the 9/7, 1 the 5/3.
  j2k_kernels(int kernel_id, bool reversible);
  j2k_kernels(const j2k_kernels&) = delete;
  j2k_kernels& operator=(const j2k_kernels&) = delete;

  int kernel_id() const { return kernel_id_; }
  const float* get_lifting_factors(int& steps, float& low_scale, float& high_scale) const;
  // The integer downshift of each lifting step; null on the irreversible path.
  const int* lifting_downshifts() const { return downshifts_; }

  // which: 0 low analysis, 1 high analysis, 2 low synthesis, 3 high
  // synthesis. The taps are centred (index -half..half); other values give
  // null.
  const float* get_impulse_response(int which, int& half_length);

  // Energy of the synthesis response of `which` (2 low, 3 high) at `level`.
  double get_energy_gain(int which, int level);

  // Growth of the sample range through `levels` levels of lifting: the
  // per-step gains of the last level, with the low and high gains.
  const double* get_bibo_gains(int levels, double& low_gain, double& high_gain);

 private:
  void build_synthesis_responses();
  void normalise();

  int kernel_id_;
  int steps_;
  float factors_[4] = {};
  int downshift_values_[4] = {};
  const int* downshifts_ = nullptr;
  float low_scale_ = 1.0f;
  float high_scale_ = 1.0f;
  centred_array<float> low_analysis_;
  centred_array<float> high_analysis_;
  centred_array<float> low_synthesis_;
  centred_array<float> high_synthesis_;
  int gain_level_cap_ = 4;
  centred_array<float> work_a_;
  centred_array<float> work_b_;
  j2k_scratch<double> step_gains_;
};
