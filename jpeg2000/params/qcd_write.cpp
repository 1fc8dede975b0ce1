// Writing the QCD or QCC marker segment.
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/segment_helpers.h"

namespace {

// One LL band plus three per level; read_quantisation rejects higher level counts before it fills
// the array.
constexpr int kMaxSubbands = 3 * kMaxDwtLevels + 1;

// What one QCD or QCC segment carries, read with inheritance.
struct quantisation {
  int levels = 0;
  bool reversible = false;
  int guard_bits = 0;
  bool derived = false;
  int count = 0;                       // values in the segment
  uint16_t values[kMaxSubbands] = {};  // range bytes, or (e << 11) | m

  // Differing counts return before the loop, so unused slots are not compared. `levels` takes part
  // too, so equal values under a different decomposition still count as different.
  bool operator==(const quantisation& other) const {
    if (levels != other.levels || reversible != other.reversible ||
        guard_bits != other.guard_bits || derived != other.derived || count != other.count) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
      if (values[i] != other.values[i]) return false;
    }
    return true;
  }
};

// Reads the quantisation of `qcd`, reporting `cod_missing` when the coding
// style that governs it is incomplete.
quantisation read_quantisation(j2k_params* qcd, const char* cod_missing) {
  // Values are kept in the form the segment carries, so two steps that round to the same field
  // compare equal in emit_marker_segment.
  quantisation q;
  j2k_params* cod_cluster = qcd->access_cluster(kCodCluster);
  j2k_params* cod =
      cod_cluster ? cod_cluster->access_relation(qcd->tile_index(), qcd->component_index(), 0, true)
                  : nullptr;
  if (!cod || !cod->get(Clevels, 0, 0, q.levels) || !cod->get(Creversible, 0, 0, q.reversible) ||
      q.levels < 0 || q.levels > kMaxDwtLevels) {
    report_core_error(cod_missing);
  }
  if (!qcd->get(Qguard, 0, 0, q.guard_bits)) {
    report_core_error("Cannot write QCD/QCC marker segment yet! No info on guard bits.");
  }
  if (!qcd->get(Qderived, 0, 0, q.derived)) {
    report_core_error(
        "Cannot write QCD/QCC marker segment yet!  Not clear whether quant steps are derived "
        "from the LL band step size.");
  }
  const int subbands = 3 * q.levels + 1;
  if (q.reversible) {
    int range = 0;
    // This first test separates having no ranges from having too few, which the loop reports with
    // its own message.
    if (!qcd->get(Qabs_ranges, 0, 0, range)) {
      report_core_error(
          "Cannot write QCD/QCC marker segment yet!  Absolute reversible ranging information "
          "not available.");
    }
    q.count = subbands;
    for (int i = 0; i < q.count; ++i) {
      if (!qcd->get(Qabs_ranges, i, 0, range)) {
        report_core_error(
            "Insufficient absolute ranging parameters available for writing QCD/QCC marker "
            "segment");
      }
      // A range fills the upper five bits of its byte, so 31 is the most that fits; 10 becomes
      // 0x50.
      if (range < 0 || range > 31) {
        report_core_error(
            "Absolute ranging parameters for reversibly compressed subbands must be "
            "non-negative, no larger than 31!");
      }
      q.values[i] = uint16_t(range << 3);
    }
    return q;
  }
  float step = 0;
  if (!qcd->get(Qabs_steps, 0, 0, step)) {
    report_core_error(
        "Cannot write QCD/QCC marker segment yet!  Absolute step size information not "
        "available.");
  }
  // A derived set carries the LL step alone, whatever other steps are stored.
  q.count = q.derived ? 1 : subbands;
  for (int i = 0; i < q.count; ++i) {
    if (!qcd->get(Qabs_steps, i, 0, step)) {
      report_core_error(
          "Insufficient absolute quantization step size parameters available for writing "
          "QCD/QCC marker segment.");
    }
    int exponent = 0;
    int mantissa = 0;
    // Steps that finalize has rounded convert without loss here; 1/256 is exponent 8 and mantissa
    // 0, packed as 0x4000.
    step_to_exponent_mantissa(step, exponent, mantissa);
    q.values[i] = uint16_t((exponent << 11) | mantissa);
  }
  return q;
}

}  // namespace

// Returns the byte count of the segment, or 0 when none is needed. A null `output` gives the same
// length without writing, so a caller can size its buffer first.
int qcd_params::emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                                    int tile_part_index) {
  if (tile_part_index != 0) return 0;
  const quantisation q = read_quantisation(
      this,
      "Cannot write QCD/QCC marker segment without first completing relevant COD/COC "
      "information!");
  // Nothing is written when the reference already yields the same quantisation. Both objects have
  // to be complete, since read_quantisation raises an error for either one.
  if (reference &&
      read_quantisation(reference,
                        "Cannot write QCD/QCC marker segment without first completing all "
                        "relevant COD/COC information!") == q) {
    return 0;
  }
  // The count has just three bits in the style byte.
  if (q.guard_bits < 0 || q.guard_bits > 7) {
    report_core_error("Illegal number of guard bits, ", q.guard_bits,
                      ". Legal range is from 0 to 7.");
  }
  warn_profile_violation_in_tile(this, "QCD/QCC");

  const bool general = component_index() == -1;
  const int component_bytes = general ? 0 : num_components() > 256 ? 2 : 1;
  // The fixed 5 bytes are marker, length field and style byte. A QCD with five levels and separate
  // steps has 16 values, so it takes 5 + 32 = 37 bytes, and its length field, which leaves out the
  // marker, says 35.
  const int length = 5 + component_bytes + q.count * (q.reversible ? 1 : 2);
  if (!output) return length;
  output->put_u16(general ? kMarkerQCD : kMarkerQCC);
  output->put_u16(uint32_t(length - 2));
  if (component_bytes == 2) output->put_u16(uint32_t(component_index()));
  if (component_bytes == 1) output->put_byte(uint32_t(component_index()));
  const int style = q.reversible ? 0 : q.derived ? 1 : 2;
  output->put_byte(uint32_t(q.guard_bits << 5 | style));
  for (int i = 0; i < q.count; ++i) {
    if (q.reversible) {
      output->put_byte(q.values[i]);
    } else {
      output->put_u16(q.values[i]);
    }
  }
  return length;
}
