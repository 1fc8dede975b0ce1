// Copying the coding style into a transformed code-stream, and writing the
// COD or COC marker segment.
#include <initializer_list>

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/segment_helpers.h"
#include "jpeg2000/params/siz_params.h"

namespace {

// A transform of L levels yields L + 1 resolutions, and every resolution has its own precinct
// record.
constexpr int kPrecinctRecordsMax = kMaxDwtLevels + 1;

// Everything one COD or COC segment carries, read with inheritance.
struct coding_style {
  // The defaults matter for a component object: its code-stream-wide fields are not read, so they
  // stay equal on both sides of a comparison and cannot make two component styles differ.
  bool use_precincts = false, use_sop = false, use_eph = false;
  bool align[2] = {false, false};
  int order = 0, layers = 0;
  bool ycc = false;
  int levels = 0;
  int block[2] = {0, 0};
  int modes = 0;
  bool reversible = false;
  int kernels = 0;
  int precincts[kPrecinctRecordsMax][2] = {};

  // False when a value is missing; the code-stream-wide ones are read only
  // for a component-general object.
  bool read(j2k_params* cod, bool general) {
    // The gets leave inheritance on, so a value set in a more general object counts as present.
    bool complete = cod->get(Cuse_precincts, 0, 0, use_precincts) &&
                    cod->get(Clevels, 0, 0, levels) && cod->get(Cblk, 0, 0, block[0]) &&
                    cod->get(Cblk, 0, 1, block[1]) && cod->get(Cmodes, 0, 0, modes) &&
                    cod->get(Creversible, 0, 0, reversible) && cod->get(Ckernels, 0, 0, kernels);
    if (complete && general) {
      complete = cod->get(Cuse_sop, 0, 0, use_sop) && cod->get(Cuse_eph, 0, 0, use_eph) &&
                 cod->get(Calign_blk_last, 0, 0, align[0]) &&
                 cod->get(Calign_blk_last, 0, 1, align[1]) && cod->get(Corder, 0, 0, order) &&
                 cod->get(Clayers, 0, 0, layers) && cod->get(Cycc, 0, 0, ycc);
    }
    return complete;
  }

  // False when a resolution lacks its precinct record (or the levels are
  // out of range).
  bool read_precincts(j2k_params* cod) {
    // The range is tested before the loop because `precincts` has room for kMaxDwtLevels + 1
    // records and `levels` has not been validated at this point.
    if (levels < 0 || levels > kMaxDwtLevels) return false;
    for (int r = 0; r <= levels; ++r) {
      if (!cod->get(Cprecincts, r, 0, precincts[r][0]) ||
          !cod->get(Cprecincts, r, 1, precincts[r][1])) {
        return false;
      }
    }
    return true;
  }

  // Precincts count only when they are in use, and then just for the resolutions 0 to `levels`.
  // Both sides must have been through read_precincts first, or the comparison would run on zeros.
  bool operator==(const coding_style& other) const {
    if (use_precincts != other.use_precincts || use_sop != other.use_sop ||
        use_eph != other.use_eph || align[0] != other.align[0] || align[1] != other.align[1] ||
        order != other.order || layers != other.layers || ycc != other.ycc ||
        levels != other.levels || block[0] != other.block[0] || block[1] != other.block[1] ||
        modes != other.modes || reversible != other.reversible || kernels != other.kernels) {
      return false;
    }
    for (int r = 0; use_precincts && r <= levels; ++r) {
      if (precincts[r][0] != other.precincts[r][0] || precincts[r][1] != other.precincts[r][1]) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace

// The gets turn inheritance off, so just what `source` itself holds is copied and a value it lacks
// goes on being inherited in the copy as well. Field 0 is vertical and field 1 horizontal, which
// is why a transposition swaps the two.
void cod_params::copy_attributes(j2k_params* source, int skip_components, int discard_levels,
                                 bool transpose, bool vflip, bool hflip) {
  int value = 0;
  bool flag = false;
  if (component_index() == -1) {
    // The colour transform works on components 0 to 2. Once leading components are skipped, those
    // positions hold other data, so the transform is switched off.
    if (source->get(Cycc, 0, 0, flag, false)) set(Cycc, 0, 0, skip_components ? false : flag);
    if (source->get(Clayers, 0, 0, value, false)) set(Clayers, 0, 0, value);
    if (source->get(Cuse_sop, 0, 0, flag, false)) set(Cuse_sop, 0, 0, flag);
    if (source->get(Cuse_eph, 0, 0, flag, false)) set(Cuse_eph, 0, 0, flag);
    if (source->get(Corder, 0, 0, value, false)) set(Corder, 0, 0, value);
    bool align[2];
    // The flags are swapped first and then inverted by the flip of the resulting direction. With
    // {true, false}, a transposition and a vertical flip, field 0 becomes false != true, which is
    // true, and field 1 becomes true != false, also true.
    if (source->get(Calign_blk_last, 0, 0, align[0], false) &&
        source->get(Calign_blk_last, 0, 1, align[1], false)) {
      set(Calign_blk_last, 0, 0, align[transpose ? 1 : 0] != vflip);
      set(Calign_blk_last, 0, 1, align[transpose ? 0 : 1] != hflip);
    }
  }
  if (source->get(Clevels, 0, 0, value, false)) {
    // Five levels less two discarded leaves three; one level less two would be negative and is
    // refused.
    if (value - discard_levels < 0) {
      report_core_error(
          "Attempting to discard too many resolution levels!  Cannot discard more resolution "
          "levels than there are DWT levels.");
    }
    set(Clevels, 0, 0, value - discard_levels);
  }
  if (source->get(Creversible, 0, 0, flag, false)) set(Creversible, 0, 0, flag);
  if (source->get(Ckernels, 0, 0, value, false)) set(Ckernels, 0, 0, value);
  if (source->get(Cuse_precincts, 0, 0, flag, false)) set(Cuse_precincts, 0, 0, flag);
  if (source->get(Cmodes, 0, 0, value, false)) set(Cmodes, 0, 0, value);
  int block[2];
  // Both dimensions are needed before either is set, since a transposition may put one in the
  // place of the other.
  if (source->get(Cblk, 0, 0, block[0], false) && source->get(Cblk, 0, 1, block[1], false)) {
    set(Cblk, 0, 0, block[transpose ? 1 : 0]);
    set(Cblk, 0, 1, block[transpose ? 0 : 1]);
  }
  // Record 0 is the highest resolution kept; the source's last record
  // stands for the ones it does not hold.
  int precinct[2];
  // Extension is on for r == 0 alone. With records {256, 128} and three levels discarded, record 3
  // does not exist, so the last one, 128, becomes record 0 and the loop stops at r == 1. Were
  // extension left on, a repeated last record would keep the loop from ending.
  for (int r = 0;; ++r) {
    const bool extend = r == 0;
    if (!source->get(Cprecincts, discard_levels + r, 0, precinct[0], false, extend) ||
        !source->get(Cprecincts, discard_levels + r, 1, precinct[1], false, extend)) {
      break;
    }
    set(Cprecincts, r, 0, precinct[transpose ? 1 : 0]);
    set(Cprecincts, r, 1, precinct[transpose ? 0 : 1]);
  }
  float weight = 0;
  if (source->get(Cweight, 0, 0, weight, false)) set(Cweight, 0, 0, double(weight));
  for (const char* name : {Clev_weights, Cband_weights}) {
    for (int r = 0; source->get(name, r, 0, weight, false, false); ++r) {
      set(name, r, 0, double(weight));
    }
  }
}

// Works in three stages: read the style and drop it if `reference` already says the same, check
// the values, then compute the length and write. The checks also run without `output`, so a call
// that just asks for the length reports the same errors, and no byte is written before they are
// done.
int cod_params::emit_marker_segment(j2k_byte_output* output, j2k_params* reference,
                                    int tile_part_index) {
  // The coding style belongs in the first tile-part header, so later tile-parts contribute
  // nothing.
  if (tile_part_index != 0) return 0;
  const bool general = component_index() == -1;
  coding_style style;
  if (!style.read(this, general)) {
    report_core_error("Unable to write COD marker segment yet! Some info missing.");
  }
  // False both when precincts are unused and when a record is missing; the check further down
  // tells the two apart by looking at `use_precincts` again.
  const bool have_precincts = style.use_precincts && style.read_precincts(this);
  // A segment that repeats what the reference object provides is left out. If the reference is
  // itself incomplete, nothing can be said to govern, and the segment is written.
  if (reference) {
    coding_style governing;
    if (governing.read(reference, general) &&
        (!governing.use_precincts || governing.read_precincts(reference)) &&
        (!style.use_precincts || have_precincts) && governing == style) {
      return 0;
    }
  }

  if (style.layers < 0 || style.layers > 65535) {
    report_core_error("Illegal number of quality layers, ", style.layers, ".");
  }
  // This must come before the precinct loop, which uses `levels` to index the fixed array
  // `precinct_bytes`.
  if (style.levels < 0 || style.levels > kMaxDwtLevels) {
    report_core_error("Illegal number of DWT levels, ", style.levels, ". Legal range is 0 to 32!");
  }
  // The components are looked up read-only, so the check creates no component objects, and the
  // gets fall back to more general values. Reversible flags of {true, true, false}, for instance,
  // are refused.
  if (general && style.ycc) {
    j2k_params* siz = access_cluster("SIZ");
    bool reversible[3] = {false, false, false};
    int precision[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
      j2k_params* component = access_relation(tile_index(), c, 0, true);
      if (component) component->get(Creversible, 0, 0, reversible[c]);
      if (siz) siz->get(Sprecision, c, 0, precision[c]);
    }
    if (reversible[1] != reversible[0] || reversible[2] != reversible[0] ||
        precision[1] != precision[0] || precision[2] != precision[0]) {
      report_core_error(
          "You cannot use a colour transform unless the first 3 image components have identical "
          "bit-depths and are either all reversible or all irreversible.");
    }
  }
  warn_profile_violation_in_tile(this, "COD/COC");
  if (general && (style.align[0] || style.align[1])) {
    report_core_warning(
        "The \"Calign_blk_last\" options are the subject of a proposed ammendment (PDAM) to "
        "JPEG2000, Part 1. Even if the PDAM is unsuccessful, Part 2 of the standard will support "
        "this useful feature.");
  }
  // A negative exponent marks a size that is not a power of two.
  const int block_exponent[2] = {exact_log2(style.block[0]), exact_log2(style.block[1])};
  if (block_exponent[0] < 0 || block_exponent[1] < 0) {
    report_core_error("Maximum code-block dimensions must be powers of 2!");
  }
  // The exponents add up to the logarithm of the area, and 4096 is 2^12. A 64 x 64 block gives 6 +
  // 6 = 12 and passes; 128 x 64 gives 13 and fails. With a minimum of 2 for one exponent, the
  // other can be at most 10.
  if (block_exponent[0] < 2 || block_exponent[1] < 2 ||
      block_exponent[0] + block_exponent[1] > 12) {
    report_core_error(
        "Maximum code-block dimensions must be no less than 4 and the maximum code-block area "
        "must not exceed 4096 samples!");
  }
  if (style.reversible && style.kernels != Ckernels_W5X3) {
    report_core_error(
        "You must use the W5X3 kernels for reversible compression and either the W5X3 or the "
        "W9X7 kernels for irreversible compression.");
  }
  if (!style.reversible && style.kernels == Ckernels_W5X3) {
    report_core_warning(
        "The irreversible W5X3 DWT kernels were dropped from FPDAM-1 at the Singapore meeting in "
        "March, 2001.  You can still use them with this decoder for experimentation purposes.");
  }
  if (style.use_precincts && !have_precincts) {
    report_core_error("No precinct dimensions supplied for COD/COC!");
  }
  // One byte per resolution, with the vertical exponent in the high four bits and the horizontal
  // one in the low four. With two levels, a 256 x 128 record 0 becomes 0x87 and lands at index 2.
  uint8_t precinct_bytes[kPrecinctRecordsMax];
  for (int r = 0; style.use_precincts && r <= style.levels; ++r) {
    const int exponent[2] = {exact_log2(style.precincts[r][0]), exact_log2(style.precincts[r][1])};
    if (exponent[0] < 0 || exponent[1] < 0) {
      report_core_error("Precinct dimensions must be exact powers of 2!");
    }
    // Exponents up to 15 fit the four bits that each one gets.
    if (exponent[0] > kMaxPrecinctExponent || exponent[1] > kMaxPrecinctExponent) {
      report_core_error("Precinct dimensions may not exceed 2^15!");
    }
    // Written lowest resolution first.
    precinct_bytes[style.levels - r] = uint8_t((exponent[0] << 4) | exponent[1]);
  }

  // With up to 256 components the highest index is 255, which still fits one byte.
  const int component_bytes = num_components() > 256 ? 2 : 1;
  // A COD without precincts takes 4 + 5 + 5 = 14 bytes; five levels with precincts add six more. A
  // COC with a one-byte index starts at 4 + 2 + 5 = 11.
  const int precinct_count = style.use_precincts ? style.levels + 1 : 0;
  // Marker, length, Scod (or Ccoc and Scoc), SPcod and the precinct sizes.
  const int length = 4 + (general ? 5 : component_bytes + 1) + 5 + precinct_count;
  if (!output) return length;
  output->put_u16(general ? kMarkerCOD : kMarkerCOC);
  // The length field does not count the two bytes of the marker itself.
  output->put_u16(uint32_t(length - 2));
  if (general) {
    output->put_byte((style.use_precincts ? 0x01 : 0) | (style.use_sop ? 0x02 : 0) |
                     (style.use_eph ? 0x04 : 0) | (style.align[1] ? 0x08 : 0) |
                     (style.align[0] ? 0x10 : 0));
    output->put_byte(uint32_t(style.order));
    output->put_u16(uint32_t(style.layers));
    output->put_byte(style.ycc ? 1 : 0);
  } else {
    if (component_bytes == 2) {
      output->put_u16(uint32_t(component_index()));
    } else {
      output->put_byte(uint32_t(component_index()));
    }
    output->put_byte(style.use_precincts ? 0x01 : 0);
  }
  output->put_byte(uint32_t(style.levels));
  // Horizontal goes first here, the reverse of the field order, and 2 is subtracted because 4 is
  // the smallest size. A block 64 high and 32 wide is written as 3, then 4.
  output->put_byte(uint32_t(block_exponent[1] - 2));
  output->put_byte(uint32_t(block_exponent[0] - 2));
  output->put_byte(uint32_t(style.modes));
  // The irreversible W5X3 case, which above draws just a warning, ends up as 2.
  output->put_byte(style.reversible ? 1 : style.kernels == Ckernels_W9X7 ? 0 : 2);
  if (precinct_count > 0) output->put_bytes(precinct_bytes, size_t(precinct_count));
  return length;
}
