/*
 * Derives a kernel's filters and gains from its lifting factors alone. The constructor checks the
 * kernel id, runs the lifting on unit impulses to get the synthesis responses, obtains the
 * analysis responses from them by alternating signs and, for irreversible use, normalises all
 * four. The gain queries work on these results but share two work arrays and the step gains, so
 * they change the object and must not run at the same time.
 */
#include "jpeg2000/transform/j2k_kernels.h"

#include <algorithm>
#include <cmath>

#include "jpeg2000/codestream/messages.h"

namespace {

struct kernel_description {
  int steps;
  float factors[4];
  int downshifts[4];
};

// The 9/7 factors are the single-precision values the standard gives.
const kernel_description kW9X7 = {
    4, {-1.586134342f, -0.05298011854f, 0.8829110762f, 0.4435068522f}, {0, 0, 0, 0}};
const kernel_description kW5X3 = {2, {-0.5f, 0.25f, 0, 0}, {1, 2, 0, 0}};

// Called first from the constructor's initialiser list, so a bad id is reported before any array
// is sized from the step count.
const kernel_description& checked_description(int kernel_id, bool reversible) {
  if (kernel_id != 0 && kernel_id != 1) {
    report_core_error("Illegal DWT kernel ID used to construct a `j2k_kernels' object.");
  }
  if (kernel_id == 0 && reversible) {
    report_core_error("The W9X7 kernel may not be used for reversible compression!");
  }
  return kernel_id == 0 ? kW9X7 : kW5X3;
}

// Room for every response the gains spread out: n + 1, then three times
// n + 2W (68 for four steps, 38 for two).
int work_half_length(int steps) {
  // Three spreads match the level cap of 4, since the energy gain starts with the response of
  // level 1. A higher cap needs more room here.
  int half = steps + 1;
  for (int i = 0; i < 3; ++i) half = steps + 2 * half;
  return half;
}

}  // namespace

j2k_kernels::j2k_kernels(int kernel_id, bool reversible)
    : kernel_id_(kernel_id),
      steps_(checked_description(kernel_id, reversible).steps),
      low_analysis_(steps_),
      high_analysis_(steps_ - 1),
      low_synthesis_(steps_ - 1),
      high_synthesis_(steps_),
      work_a_(work_half_length(steps_)),
      work_b_(work_half_length(steps_)),
      step_gains_(uint64_t(steps_)) {
  const kernel_description& description = checked_description(kernel_id, reversible);
  std::copy(description.factors, description.factors + steps_, factors_);
  if (reversible) {
    std::copy(description.downshifts, description.downshifts + steps_, downshift_values_);
    downshifts_ = downshift_values_;
  }
  for (int s = 0; s < steps_; ++s) step_gains_[uint64_t(s)] = 0;
  build_synthesis_responses();
  // `k % 2` is -1 for negative odd k, which still counts as true, so both sides get the same sign.
  for (int k = -steps_; k <= steps_; ++k) {
    low_analysis_[k] = (k % 2 ? -1.0f : 1.0f) * high_synthesis_[k];
  }
  for (int k = 1 - steps_; k < steps_; ++k) {
    high_analysis_[k] = (k % 2 ? -1.0f : 1.0f) * low_synthesis_[k];
  }
  if (!reversible) normalise();
}

// Runs the lifting network backwards on a unit impulse at sample 0 (low) or
// sample 1 (high); the response is symmetric, so one side is mirrored.
void j2k_kernels::build_synthesis_responses() {
  const int n = steps_;
  for (int high = 0; high <= 1; ++high) {
    centred_array<float>& buf = work_a_;
    buf.clear();
    buf[high] = 1.0f;
    for (int s = n - 1; s >= 0; --s) {
      // Each step changes only samples of its own parity, reading the other. For the 5/3 the low
      // impulse becomes 0.5, 1, 0.5, and the high one has 0.75 at its centre, then -0.25 and
      // -0.125 on each side.
      for (int k = (s % 2 == 0) ? 1 - n : -n; k <= n + high; k += 2) {
        buf[k] -= factors_[s] * (buf[k - 1] + buf[k + 1]);
      }
    }
    centred_array<float>& taps = high ? high_synthesis_ : low_synthesis_;
    for (int k = 0; k <= taps.half(); ++k) taps[k] = taps[-k] = buf[k + high];
  }
  work_a_.clear();
}

// Scales the analysis responses to unit DC (low) and Nyquist (high) gain, and
// the synthesis responses by the inverse.
void j2k_kernels::normalise() {
  // The irreversible 5/3 has a low sum of 0.75 + 0.5 - 0.25 = 1 and a high sum, with alternating
  // signs, of 1 + 0.5 + 0.5 = 2, which gives scales of 1 and 0.5. Reversible kernels skip this and
  // keep both scales at 1.
  float low_gain = 0;
  for (int k = -low_analysis_.half(); k <= low_analysis_.half(); ++k) low_gain += low_analysis_[k];
  float high_gain = 0;
  for (int k = -high_analysis_.half(); k <= high_analysis_.half(); ++k) {
    high_gain += (k % 2 ? -1.0f : 1.0f) * high_analysis_[k];
  }
  low_scale_ = 1.0f / low_gain;
  high_scale_ = 1.0f / high_gain;
  for (int k = -low_analysis_.half(); k <= low_analysis_.half(); ++k)
    low_analysis_[k] *= low_scale_;
  for (int k = -low_synthesis_.half(); k <= low_synthesis_.half(); ++k)
    low_synthesis_[k] *= low_gain;
  for (int k = -high_analysis_.half(); k <= high_analysis_.half(); ++k) {
    high_analysis_[k] *= high_scale_;
  }
  for (int k = -high_synthesis_.half(); k <= high_synthesis_.half(); ++k) {
    high_synthesis_[k] *= high_gain;
  }
}

const float* j2k_kernels::get_lifting_factors(int& steps, float& low_scale,
                                              float& high_scale) const {
  steps = steps_;
  low_scale = low_scale_;
  high_scale = high_scale_;
  return factors_;
}

// The pointer is to the centre tap and into this object's own storage, so it must not outlive the
// object.
const float* j2k_kernels::get_impulse_response(int which, int& half_length) {
  centred_array<float>* responses[] = {&low_analysis_, &high_analysis_, &low_synthesis_,
                                       &high_synthesis_};
  if (which < 0 || which > 3) return nullptr;
  half_length = responses[which]->half();
  return responses[which]->centre();
}

// Each further level spreads the response onto the next finer grid through
// the low synthesis taps; beyond the cap every level doubles the energy.
double j2k_kernels::get_energy_gain(int which, int level) {
  // With no decomposition the low band is the signal itself, of energy 1, and there is no high
  // band.
  if (level <= 0) return which == 2 ? 1.0 : 0.0;
  // Level 6 is computed as level 4 and multiplied by 2^2 at the end.
  const int excess = std::max(0, level - gain_level_cap_);
  level -= excess;
  centred_array<float>& start = which == 2 ? low_synthesis_ : high_synthesis_;
  centred_array<float>* old_response = &work_a_;
  centred_array<float>* new_response = &work_b_;
  old_response->clear();
  int half = start.half();
  for (int k = -half; k <= half; ++k) (*old_response)[k] = start[k];
  const int low_half = low_synthesis_.half();
  for (int l = 1; l < level; ++l) {
    new_response->clear();
    for (int i = -half; i <= half; ++i) {
      for (int j = -low_half; j <= low_half; ++j) {
        (*new_response)[2 * i + j] += low_synthesis_[j] * (*old_response)[i];
      }
    }
    half = low_half + 2 * half;
    std::swap(old_response, new_response);
  }
  double energy = 0;
  for (int k = -half; k <= half; ++k) energy += double((*old_response)[k]) * (*old_response)[k];
  work_a_.clear();
  work_b_.clear();
  return std::ldexp(energy, excess);
}

// Tracks how input samples combine into each low (`a_buf`) and high (`b_buf`) sample; the sum of
// the absolute weights bounds the growth. One 5/3 level gives high weights -0.5, 1, -0.5, a gain
// of 2, and then a low gain of 0.75 + 0.5 + 0.25 = 1.5. Levels above the cap return the gains of
// the cap.
const double* j2k_kernels::get_bibo_gains(int levels, double& low_gain, double& high_gain) {
  low_gain = 1.0;
  high_gain = 0.0;
  if (levels <= 0) return nullptr;
  centred_array<float>& a_buf = work_a_;
  centred_array<float>& b_buf = work_b_;
  a_buf.clear();
  b_buf.clear();
  a_buf[0] = 1.0f;
  high_gain = 1.0;
  int a = 0;
  int b = 0;
  int gap = 1;
  for (int level = 0; level < std::min(levels, gain_level_cap_); ++level) {
    // The high response starts as a copy of the low one; running to the larger extent also clears
    // what the last level left in `b_buf`.
    for (int k = 0; k <= std::max(a, b); ++k) b_buf[k] = b_buf[-k] = k <= a ? a_buf[k] : 0.0f;
    b = a;
    high_gain = low_gain;
    for (int s = 0; s < steps_; s += 2) {
      for (int k = -a; k <= a; ++k) {
        b_buf[k - gap] += factors_[s] * a_buf[k];
        b_buf[k + gap] += factors_[s] * a_buf[k];
      }
      b = std::max(b, a + gap);
      high_gain = 0;
      for (int k = -b; k <= b; ++k) high_gain += std::fabs(b_buf[k]);
      step_gains_[uint64_t(s)] = high_gain;
      if (s + 1 >= steps_) break;
      for (int k = -b; k <= b; ++k) {
        a_buf[k - gap] += factors_[s + 1] * b_buf[k];
        a_buf[k + gap] += factors_[s + 1] * b_buf[k];
      }
      a = std::max(a, b + gap);
      low_gain = 0;
      for (int k = -a; k <= a; ++k) low_gain += std::fabs(a_buf[k]);
      step_gains_[uint64_t(s + 1)] = low_gain;
    }
    // The scales are applied after the step gains are stored, so those keep the unscaled range
    // that the lifting itself meets.
    for (int k = -b; k <= b; ++k) b_buf[k] *= high_scale_;
    for (int k = -a; k <= a; ++k) a_buf[k] *= low_scale_;
    high_gain *= high_scale_;
    low_gain *= low_scale_;
    // Low samples of the next level lie twice as far apart on the input grid.
    gap *= 2;
  }
  // The next call overwrites these values.
  return &step_gains_[0];
}
