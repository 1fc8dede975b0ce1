// Completing quantisation: one range-bit count per subband on the
// reversible path, one representable step per subband (or the LL step
// alone when derived) on the irreversible path.
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/siz_params.h"

namespace {

// The coding style that governs a QCD or QCC object: its levels and path.
struct governing_style {
  int levels = 0;
  bool reversible = false;
};

governing_style read_governing_style(j2k_params* qcd) {
  j2k_params* cod_cluster = qcd->access_cluster(kCodCluster);
  j2k_params* cod =
      cod_cluster ? cod_cluster->access_relation(qcd->tile_index(), qcd->component_index(), 0, true)
                  : nullptr;
  governing_style style;
  int kernels = 0;
  if (!cod || !cod->get(Creversible, 0, 0, style.reversible) ||
      !cod->get(Clevels, 0, 0, style.levels) || !cod->get(Ckernels, 0, 0, kernels) ||
      style.levels < 0 || style.levels > kMaxDwtLevels) {
    report_core_error(
        "Trying to finalize quantization parameter attributes without first finalizing the "
        "relevant COD/COC information.");
  }
  return style;
}

[[noreturn]] void report_step_derivation_unavailable() {
  report_core_error(
      "Quantization step sizes cannot be derived from a base step in this decoder: give an "
      "absolute step size for every subband, or one with \"Qderived\" set.");
}

}  // namespace

int qcd_params::count_explicit_records(const char* name) {
  int count = 0;
  int integer = 0;
  float real = 0;
  const bool is_step = name == Qabs_steps;
  while (is_step ? get(name, count, 0, real, true, true, false)
                 : get(name, count, 0, integer, true, true, false)) {
    ++count;
  }
  return count;
}

void qcd_params::finalize() {
  int guard_bits = 1;
  if (!get(Qguard, 0, 0, guard_bits)) set(Qguard, 0, 0, 1);
  const governing_style style = read_governing_style(this);
  const int subbands = 3 * style.levels + 1;
  if (style.reversible) {
    finalize_reversible(guard_bits, style.levels, subbands);
    return;
  }

  float step = 0;
  bool derived = false;
  const int explicit_steps = count_explicit_records(Qabs_steps);
  if (get(Qstep, 0, 0, step) || explicit_steps == 0 ||
      (explicit_steps > 1 && explicit_steps < subbands)) {
    report_step_derivation_unavailable();
  }
  if (explicit_steps >= subbands) {
    if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, false);
  } else {
    derived = true;
    if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, true);
    if (!derived) report_step_derivation_unavailable();
  }
  make_steps_representable(derived, subbands);
}

void qcd_params::finalize_reversible(int guard_bits, int levels, int subbands) {
  bool derived = false;
  if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, false);
  if (count_explicit_records(Qabs_ranges) >= subbands) return;
  int precision = 0;
  j2k_params* siz = access_cluster("SIZ");
  if (!siz || !siz->get(Sprecision, component_index() < 0 ? 0 : component_index(), 0, precision)) {
    report_core_error(
        "Trying to finalize quantization parameter attributes without first providing any "
        "information about the image component bit-depths (i.e. \"Sprecision\").");
  }
  int depth = precision + (num_components() >= 3 ? 1 : 0);
  if (depth < 5) ++depth;
  set(Qabs_ranges, 0, 0, depth - guard_bits + 2);
  for (int level = 0; level < levels; ++level) {
    set(Qabs_ranges, 3 * level + 1, 0, depth - guard_bits + 3);
    set(Qabs_ranges, 3 * level + 2, 0, depth - guard_bits + 3);
    set(Qabs_ranges, 3 * level + 3, 0, depth - guard_bits + 4);
  }
  set_derived(Qabs_ranges);
}

void qcd_params::make_steps_representable(bool derived, int subbands) {
  const int count = derived ? 1 : subbands;
  int exponent = 0;
  int mantissa = 0;
  float step = 0;
  if (get(Qabs_steps, 0, 0, step, false, false)) {
    for (int r = 0; r < count; ++r) {
      if (!get(Qabs_steps, r, 0, step)) continue;
      step_to_exponent_mantissa(step, exponent, mantissa);
      set(Qabs_steps, r, 0, double(step_from_exponent_mantissa(exponent, mantissa)));
    }
    return;
  }
  j2k_scratch<float> steps{uint64_t(count)};
  for (int r = 0; r < count; ++r) {
    steps[r] = 0;
    get(Qabs_steps, r, 0, steps[r], true, true, false);
  }
  for (int r = 0; r < count; ++r) {
    step_to_exponent_mantissa(steps[r], exponent, mantissa);
    set(Qabs_steps, r, 0, double(step_from_exponent_mantissa(exponent, mantissa)));
  }
  set_derived(Qabs_steps);
}
