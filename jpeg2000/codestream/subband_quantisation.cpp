#include "jpeg2000/codestream/subband_quantisation.h"

#include <cmath>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"

namespace {

[[noreturn]] void report_uncovered_subband() {
  report_core_error(
      "Quantization parameters (QCD/QCC) do not cover every subband of a tile-component.");
}

// The step of record `index`. With derived steps only the LL step is held:
// every other follows from it with the same mantissa and its exponent moved
// by the level difference, a factor 2^(levels - dwt_level).
float irreversible_step(j2k_params* qcd, int index, int levels, int dwt_level) {
  float step = 0;
  bool derived = false;
  qcd->get(Qderived, 0, 0, derived);
  if (derived && index > 0) {
    if (!qcd->get(Qabs_steps, 0, 0, step, true, false)) report_uncovered_subband();
    step = std::ldexp(step, levels - dwt_level);
  } else if (!qcd->get(Qabs_steps, index, 0, step, true, false)) {
    report_uncovered_subband();
  }
  if (!(step > 0)) report_uncovered_subband();
  return step;
}

}  // namespace

subband_quantisation quantise_subband(j2k_params* qcd, j2k_params* rgn, int levels, int band,
                                      int dwt_level, bool reversible, int precision) {
  const int index = band + 3 * (levels - dwt_level);
  int guard_bits = 0;
  if (!qcd->get(Qguard, 0, 0, guard_bits)) report_uncovered_subband();
  subband_quantisation result;
  if (reversible) {
    if (!qcd->get(Qabs_ranges, index, 0, result.epsilon, true, false)) report_uncovered_subband();
    result.delta = std::ldexp(1.0f, -precision);
  } else {
    result.delta = irreversible_step(qcd, index, levels, dwt_level);
    for (float step = result.delta; step < 1.0f; step *= 2) ++result.epsilon;
  }
  result.k_max = guard_bits + result.epsilon - 1;
  int shift = 0;
  if (!rgn || !rgn->get(Rshift, 0, 0, shift)) shift = 0;
  result.k_max_plus_roi = result.k_max + shift;
  return result;
}
