// Completing quantisation: one range-bit count per subband on the
// reversible path, one representable step per subband (or the LL step
// alone when derived) on the irreversible path.
#include <cmath>

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/siz_params.h"
#include "jpeg2000/transform/j2k_kernels.h"

namespace {

// The base step of derivation when none is given.
constexpr float kDefaultBaseStep = 1.0f / 256;

// The coding style that governs a QCD or QCC object: its levels and path.
struct governing_style {
  int levels = 0;
  bool reversible = false;
  int kernels = 0;
};

// Levels, path and kernel come from the coding style that applies to the same tile and component
// as the QCD or QCC object, so that style has to be finalised first. An absent value, or a level
// count outside 0 to kMaxDwtLevels, ends in an error, so callers can size their subband loops from
// `levels` without testing it again.
governing_style read_governing_style(j2k_params* qcd) {
  j2k_params* cod_cluster = qcd->access_cluster(kCodCluster);
  j2k_params* cod =
      cod_cluster ? cod_cluster->access_relation(qcd->tile_index(), qcd->component_index(), 0, true)
                  : nullptr;
  governing_style style;
  if (!cod || !cod->get(Creversible, 0, 0, style.reversible) ||
      !cod->get(Clevels, 0, 0, style.levels) || !cod->get(Ckernels, 0, 0, style.kernels) ||
      style.levels < 0 || style.levels > kMaxDwtLevels) {
    report_core_error(
        "Trying to finalize quantization parameter attributes without first finalizing the "
        "relevant COD/COC information.");
  }
  return style;
}

}  // namespace

void qcd_params::derive_steps_from(float base_step, int levels, int kernels, bool derived) {
  derive_step_sizes(this, levels, kernels, base_step, derived);
  set_derived(Qabs_steps);
}

int qcd_params::count_explicit_records(const char* name) {
  int count = 0;
  int integer = 0;
  float real = 0;
  // Compares addresses, not text: callers have to pass the shared `Qabs_steps` constant itself, or
  // a float attribute would be read as an integer.
  const bool is_step = name == Qabs_steps;
  while (is_step ? get(name, count, 0, real, true, true, false)
                 : get(name, count, 0, integer, true, true, false)) {
    ++count;
  }
  return count;
}

// Settles what emit_marker_segment insists on: guard bits, `Qderived`, and either ranges or steps.
// On the irreversible path a base step outranks absolute steps, a full set of absolute steps is
// kept, a single one serves as the LL step of a derived set, and any other number falls back to
// 1/256.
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
  // Counted before anything is derived, since derive_steps_from writes the same attribute.
  const int explicit_steps = count_explicit_records(Qabs_steps);
  float own_step = 0;
  if (get(Qstep, 0, 0, step)) {
    if (get(Qabs_steps, 0, 0, own_step, false, false, false)) {
      report_core_warning(
          "Some absolute step sizes which you have supplied will be ignored, since `Qstep' has "
          "been used or a default value for `Qstep' has been forced.  If you want to specify "
          "explicit absolute step sizes, you must not use `Qstep' anywhere in the inheritance "
          "path of the relevant tile-component.");
    }
    if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, false);
    derive_steps_from(step, style.levels, style.kernels, derived);
  } else if (explicit_steps >= subbands) {
    // With zero levels one step is already a full set, so it is kept here and not treated as a
    // derived one.
    if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, false);
  } else if (explicit_steps == 1) {
    // Preset to true because a lone step cannot cover several subbands; a `Qderived` found by the
    // next get replaces it, and an explicit "no" discards the step.
    derived = true;
    if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, true);
    if (!derived) {
      if (get(Qabs_steps, 0, 0, own_step, false, false, false)) {
        report_core_warning("A single absolute step size (value = ", double(own_step),
                            "), which you have provided will be ignored, since the relevant "
                            "tile, component or tile-component also has `Qderived' equal to "
                            "\"no\".");
      }
      set(Qstep, 0, 0, double(kDefaultBaseStep));
      derive_steps_from(kDefaultBaseStep, style.levels, style.kernels, false);
    }
  } else {
    // No step, or only some of them: every step follows from the default base.
    if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, false);
    set(Qstep, 0, 0, double(kDefaultBaseStep));
    derive_steps_from(kDefaultBaseStep, style.levels, style.kernels, derived);
  }
  make_steps_representable(derived, subbands);
}

void qcd_params::finalize_reversible(int guard_bits, int levels, int subbands) {
  bool derived = false;
  if (!get(Qderived, 0, 0, derived)) set(Qderived, 0, 0, false);
  if (count_explicit_records(Qabs_ranges) >= subbands) return;
  int precision = 0;
  j2k_params* siz = access_cluster("SIZ");
  // The general object has component index -1 and takes the precision of component 0.
  if (!siz || !siz->get(Sprecision, component_index() < 0 ? 0 : component_index(), 0, precision)) {
    report_core_error(
        "Trying to finalize quantization parameter attributes without first providing any "
        "information about the image component bit-depths (i.e. \"Sprecision\").");
  }
  // Precision 8 with three components and one guard bit gives depth 9, hence ranges 10 for LL, 11
  // for HL and LH, and 12 for HH. A second guard bit lowers these by one, which keeps the sum of
  // range and guard bits.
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

// Rounds the steps to values the marker can hold, so that the stored attributes equal what a
// reader of the segment reconstructs. A step of 0.3 becomes exponent 2 and mantissa 410, about
// 0.30005.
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
  // Inherited steps are all read before the first set, because a record stored here could hide the
  // ones still to be read. A step that is not found stays 0, which step_to_exponent_mantissa
  // rejects.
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

void derive_step_sizes(j2k_params* target, int levels, int kernel_id, float base_step,
                       bool derived) {
  // Without a transform the single band needs no gain correction.
  if (levels == 0) {
    target->set(Qabs_steps, 0, 0, double(base_step));
    return;
  }
  j2k_kernels kernels(kernel_id, false);
  int record = 0;
  for (int level = levels; level >= 1; --level) {
    // The gain of a 2-D band is the product of two 1-D gains, and its step is the base over the
    // square root of that product. With low gain 4 and high gain 1, LL gets a quarter of the base,
    // HL and LH half of it, and HH the base itself.
    const double low = kernels.get_energy_gain(2, level);
    const double high = kernels.get_energy_gain(3, level);
    if (level == levels) target->set(Qabs_steps, record++, 0, base_step / low);
    if (derived) break;
    const double detail = base_step / std::sqrt(high * low);
    target->set(Qabs_steps, record++, 0, detail);
    target->set(Qabs_steps, record++, 0, detail);
    target->set(Qabs_steps, record++, 0, base_step / high);
  }
}
