/*
 * Turns QCD and QCC marker bodies into quantisation attributes, copies those attributes between
 * objects, and converts a step to and from its exponent and mantissa. Parsing stores what the
 * segment holds without comparing the number of values with the decomposition levels. Finalisation
 * and writing use the same step conversions, so a step that is read, finalised and written again
 * keeps its 16-bit field.
 */
#include "jpeg2000/params/qcd_params.h"

#include <cmath>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/segment_helpers.h"
#include "jpeg2000/params/segment_reader.h"

const char kQcdCluster[] = "QCD";
const char Qguard[] = "Qguard";
const char Qderived[] = "Qderived";
const char Qstep[] = "Qstep";
const char Qabs_steps[] = "Qabs_steps";
const char Qabs_ranges[] = "Qabs_ranges";

namespace {

const attribute_declaration kQcdAttributes[] = {
    {Qguard,
     "Number of guard bits to prevent overflow in the magnitude bit-plane "
     "representation. Typical values are 1 or 2.\n\t\t[Default is 1]",
     "I", 0},
    {Qderived,
     "Steps of the other subbands follow from the LL step by powers of 2, and only "
     "the LL step is written; not for reversible compression.\n\t\t[Default is "
     "not derived]",
     "B", 0},
    {Qstep,
     "Base step size to be used in deriving irreversible quantization step sizes "
     "for every subband. The base step parameter should be in the range 0 to "
     "2.\n\t\t[Default is 1/256]",
     "F", 0},
    {Qabs_steps,
     "Absolute step sizes, fractions of the nominal range of each subband, in the "
     "order LL_D, HL_D, LH_D, HH_D, ..., HH_1; only one when \"Qderived\" is "
     "\"yes\".",
     "F", MULTI_RECORDS},
    {Qabs_ranges,
     "Range bits of each reversibly coded subband, in the order of the steps; "
     "range bits plus guard bits are 1 more than the magnitude bit-planes.",
     "I", MULTI_RECORDS},
};

}  // namespace

qcd_params::qcd_params() : j2k_params(kQcdCluster, true, true, false, false) {
  declare_attributes(kQcdAttributes);
}

void step_to_exponent_mantissa(float step, int& exponent, int& mantissa) {
  // The negated test also catches NaN, and it keeps out zero, which would never leave the doubling
  // loop below.
  if (!(step > 0)) report_core_error("Absolute quantization step sizes must be strictly positive.");
  exponent = 0;
  while (step < 1) {
    step *= 2;
    ++exponent;
  }
  // Rounding can carry into the next power of 2: 1.9999 gives 2048, which becomes mantissa 0 with
  // the exponent one lower. A step of 2 or more ends with a negative exponent and is clamped to
  // the largest value, 1 + 2047/2048.
  mantissa = int((double(step) - 1) * 2048 + 0.5);
  if (mantissa >= 2048) {
    mantissa = 0;
    --exponent;
  }
  // Smaller steps are raised to 2^-31, the least value the fields can express.
  if (exponent > 31) {
    exponent = 31;
    mantissa = 0;
  } else if (exponent < 0) {
    exponent = 0;
    mantissa = 2047;
  }
}

float step_from_exponent_mantissa(int exponent, int mantissa) {
  return float(std::ldexp(1.0 + mantissa / 2048.0, -exponent));
}

bool qcd_params::accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                                        int& component_index) {
  return accepts_general_or_component(this, code, length, body, kMarkerQCD, kMarkerQCC,
                                      component_index);
}

bool qcd_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                      int tile_part_index) {
  if (tile_part_index != 0) return false;
  segment_reader in(body, length, "QCD/QCC");
  if (component_index() == -1) {
    if (code != kMarkerQCD) return false;
  } else {
    if (code != kMarkerQCC) return false;
    // A QCC for another component is turned down before any attribute is touched.
    if (length < 2 || int(in.read(num_components() > 256 ? 2 : 1)) != component_index()) {
      return false;
    }
  }
  warn_profile_violation_in_tile(this, "QCD/QCC");
  // The top three bits are the guard bits and the low five the style: 0x42 means two guard bits
  // and style 2, separate steps.
  const uint32_t sqcd = in.read(1);
  set(Qguard, 0, 0, int(sqcd >> 5));
  const uint32_t style = sqcd & 0x1F;
  int values = 0;
  if (style == 0) {
    for (; in.remaining() > 0; ++values) set(Qabs_ranges, values, 0, int(in.read(1) >> 3));
  } else if (style == 1 || style == 2) {
    set(Qderived, 0, 0, style == 1);
    // An odd last byte is left for expect_end to report. A field of 0x4000 is exponent 8 and
    // mantissa 0, a step of 1/256.
    for (; in.remaining() >= 2; ++values) {
      const uint32_t field = in.read(2);
      set(Qabs_steps, values, 0,
          double(step_from_exponent_mantissa(int(field >> 11), int(field & 0x7FF))));
    }
  } else {
    report_core_error("Undefined style byte found in QCD/QCC marker segment!");
  }
  // Tested before expect_end, so a lone byte where a step belongs is reported as a segment that is
  // too small.
  if (values == 0) in.report_too_small();
  in.expect_end();
  return true;
}

// `Qstep` is not copied; in finalize it would take precedence over the absolute steps copied here.
void qcd_params::copy_attributes(j2k_params* source, int, int, bool transpose, bool, bool) {
  int value = 0;
  bool flag = false;
  if (source->get(Qguard, 0, 0, value, false)) set(Qguard, 0, 0, value);
  if (source->get(Qderived, 0, 0, flag, false)) set(Qderived, 0, 0, flag);
  // Under transposition each level's HL and LH bands change places.
  auto target_record = [transpose](int r) {
    // Record 1 goes to 2 and 2 to 1, 4 to 5 and 5 to 4, while LL and the HH records 3, 6 and so on
    // stay.
    if (!transpose || r == 0) return r;
    return r % 3 == 1 ? r + 1 : r % 3 == 2 ? r - 1 : r;
  };
  float step = 0;
  for (int r = 0; source->get(Qabs_steps, r, 0, step, false, false); ++r) {
    set(Qabs_steps, target_record(r), 0, double(step));
  }
  for (int r = 0; source->get(Qabs_ranges, r, 0, value, false, false); ++r) {
    set(Qabs_ranges, target_record(r), 0, value);
  }
}
