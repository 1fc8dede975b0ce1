/*
 * Declares the attributes of the coding style and fills them from COD and COC marker segments.
 * accepts_marker_segment settles whether a segment concerns this object, and parse_marker_segment
 * stores its fields. The two segment kinds begin differently but share one tail, from the
 * decomposition levels to the precinct sizes, so parsing reads the separate head first and then
 * continues on common code. Which head is expected follows from component_index(), where -1 stands
 * for all components.
 */
#include "jpeg2000/params/cod_params.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/segment_helpers.h"
#include "jpeg2000/params/segment_reader.h"
#include "jpeg2000/params/siz_params.h"

const char kCodCluster[] = "COD";
const char Cycc[] = "Cycc";
const char Clayers[] = "Clayers";
const char Cuse_sop[] = "Cuse_sop";
const char Cuse_eph[] = "Cuse_eph";
const char Corder[] = "Corder";
const char Calign_blk_last[] = "Calign_blk_last";
const char Clevels[] = "Clevels";
const char Creversible[] = "Creversible";
const char Ckernels[] = "Ckernels";
const char Cuse_precincts[] = "Cuse_precincts";
const char Cprecincts[] = "Cprecincts";
const char Cblk[] = "Cblk";
const char Cmodes[] = "Cmodes";
const char Cweight[] = "Cweight";
const char Clev_weights[] = "Clev_weights";
const char Cband_weights[] = "Cband_weights";

namespace {

constexpr int kMaxBlockExponentSum = 8;  // 4 × 2^8 × 4 = 4096 samples

// Each row gives the name, the help text, the field pattern and the flags. The pattern fixes the
// number and kind of fields that set must supply, so "BB" goes with field indices 0 and 1. The
// rows marked ALL_COMPONENTS_ONLY are the ones that parsing sets solely from a COD segment; the
// others can differ by component.
const attribute_declaration kCodAttributes[] = {
    {Cycc,
     "RGB to Luminance-Chrominance conversion?\n\t\t[Default is to convert 3 "
     "component images]",
     "B", ALL_COMPONENTS_ONLY},
    {Clayers, "Number of quality layers. May not exceed 16384.\n\t\t[Default is 1]", "I",
     ALL_COMPONENTS_ONLY},
    {Cuse_sop, "Include SOP markers (i.e., resync markers)?\n\t\t[Default is no SOP markers]", "B",
     ALL_COMPONENTS_ONLY},
    {Cuse_eph,
     "Include EPH markers (marker end of each packet header)?\n\t\t[Default is no "
     "EPH markers]",
     "B", ALL_COMPONENTS_ONLY},
    {Corder,
     "Default progression order: the four letters stand for layer, resolution, "
     "component and position, the first progressing slowest. \"Porder\" may "
     "override it.\n\t\t[Default is LRCP]",
     "(LRCP=0,RLCP=1,RPCL=2,PCRL=3,CPRL=4)", ALL_COMPONENTS_ONLY},
    {Calign_blk_last,
     "Align the last sample of each nominal code-block and precinct with a "
     "multiple of their size, vertical, then horizontal.\n\t\t[Default is \"no\"]",
     "BB", ALL_COMPONENTS_ONLY},
    {Clevels,
     "Number of wavelet decomposition levels, or stages.  May not exceed "
     "32.\n\t\t[Default is 5]",
     "I", 0},
    {Creversible, "Reversible compression?\n\t\t[Default is irreversible]", "B", 0},
    {Ckernels,
     "Wavelet kernels to use.\n\t\t[Default is W5X3 for reversible compression and "
     "W9X7 for irreversible compression]",
     "(W9X7=0,W5X3=1)", 0},
    {Cuse_precincts,
     "Explicitly specify whether or not precinct dimensions are "
     "supplied.\n\t\t[Default is \"no\" unless `Cprecincts' is used]",
     "B", 0},
    {Cprecincts,
     "Precinct sizes, powers of 2, vertical, then horizontal: the first record is "
     "the highest resolution, the last record repeats for lower ones.",
     "II", MULTI_RECORDS | REPEAT_LAST_RECORD},
    {Cblk,
     "Nominal code-block size, powers of 2 from 4 to 1024, vertical, then "
     "horizontal.\n\t\t[Default is {64,64}]",
     "II", 0},
    {Cmodes,
     "Block coder mode switches. Any combination is legal.\n\t\t[By default, all "
     "mode switches are turned off]",
     "[BYPASS=1|RESET=2|RESTART=4|CAUSAL=8|ERTERM=16|SEGMARK=32]", 0},
    {Cweight, "Weight multiplier of the subbands in rate allocation.", "F", 0},
    {Clev_weights,
     "Weights of the resolution levels in rate allocation; the LL band always "
     "weighs 1.",
     "F", MULTI_RECORDS | REPEAT_LAST_RECORD},
    {Cband_weights, "Weights of the subbands in rate allocation; the LL band always weighs 1.", "F",
     MULTI_RECORDS | REPEAT_LAST_RECORD},
};

}  // namespace

cod_params::cod_params() : j2k_params(kCodCluster, true, true, false, false) {
  declare_attributes(kCodAttributes);
}

// Both marker codes go to the shared helper, COD as the general form and COC as the form for one
// component, whose index comes back through the reference.
bool cod_params::accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                                        int& component_index) {
  return accepts_general_or_component(this, code, length, body, kMarkerCOD, kMarkerCOC,
                                      component_index);
}

// Returns false, with no attribute changed, for a segment that isn't meant for this object;
// malformed content is raised as an error instead. Attributes are set as the bytes are read, so an
// error midway leaves the earlier ones stored.
bool cod_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                      int tile_part_index) {
  // Only the first tile-part may carry these segments.
  if (tile_part_index != 0) return false;
  bool use_precincts = false;
  if (component_index() == -1) {
    if (code != kMarkerCOD) return false;
    segment_reader in(body, length, "COD");
    const uint32_t scod = in.read(1);
    // The five low bits are the ones read below; a set bit above them means an unknown style.
    if (scod & ~0x1Fu) {
      report_core_error("Malformed COD marker segment encountered. Invalid \"Scod\" value!");
    }
    // Kept in a local as well, since it decides at the very end whether precinct bytes follow.
    use_precincts = (scod & 0x01) != 0;
    set(Cuse_precincts, 0, 0, use_precincts);
    set(Cuse_sop, 0, 0, (scod & 0x02) != 0);
    set(Cuse_eph, 0, 0, (scod & 0x04) != 0);
    set(Calign_blk_last, 0, 1, (scod & 0x08) != 0);
    set(Calign_blk_last, 0, 0, (scod & 0x10) != 0);
    set(Corder, 0, 0, int(in.read(1)));
    set(Clayers, 0, 0, int(in.read(2)));
    set(Cycc, 0, 0, int(in.read(1)));
    // The COD head takes 1 + 1 + 2 + 1 = 5 bytes. Body and length move together so that the reader
    // of the tail starts on the levels byte.
    const int consumed = length - in.remaining();
    body += consumed;
    length -= consumed;
  } else {
    if (code != kMarkerCOC) return false;
    segment_reader in(body, length, "COC");
    // The component index takes one byte for up to 256 components and two beyond that, so
    // num_components() must be right before a COC is parsed.
    if (int(in.read(num_components() > 256 ? 2 : 1)) != component_index()) return false;
    const uint32_t scoc = in.read(1);
    if (scoc & ~0x01u) report_core_error("Malformed COC marker segment. Invalid \"Scoc\" value!");
    use_precincts = (scoc & 0x01) != 0;
    set(Cuse_precincts, 0, 0, use_precincts);
    // Two or three bytes, depending on the width of the index.
    const int consumed = length - in.remaining();
    body += consumed;
    length -= consumed;
  }
  warn_profile_violation_in_tile(this, "COD/COC");

  segment_reader in(body, length, "COD/COC");
  const int levels = int(in.read(1));
  // Checked before use because the level count also bounds the precinct loop.
  if (levels > kMaxDwtLevels) {
    report_core_error("Illegal number of DWT levels, ", levels,
                      ", detected by coding parameter sub-system; legal code-streams may have no "
                      "more than 32 DWT levels in any given tile-component.");
  }
  set(Clevels, 0, 0, levels);
  // The width exponent comes first in the segment, but Cblk is vertical then horizontal, so it
  // lands in field 1. Exponents are stored less 2: a byte of 4 means 1 << 6 = 64 samples.
  const int xcb = int(in.read(1));
  const int ycb = int(in.read(1));
  // Exponents 4 and 4 sum to 8 and give 64 × 64 = 4096 samples, the largest area allowed; 5 and 4
  // would give 128 × 64 = 8192 and are refused.
  if (xcb > kMaxBlockExponentSum || ycb > kMaxBlockExponentSum ||
      xcb + ycb > kMaxBlockExponentSum) {
    report_core_error(
        "Maximum code-block dimensions must be no less than 4 and the maximum code-block area "
        "must not exceed 4096 samples!");
  }
  set(Cblk, 0, 1, 1 << (xcb + 2));
  set(Cblk, 0, 0, 1 << (ycb + 2));
  set(Cmodes, 0, 0, int(in.read(1)));
  // Reversibility and kernel are set as a pair, because the kernel alone doesn't settle it: W5X3
  // occurs both reversible (1) and irreversible (2).
  switch (in.read(1)) {
    case 0:
      set(Creversible, 0, 0, false);
      set(Ckernels, 0, 0, Ckernels_W9X7);
      break;
    case 1:
      set(Creversible, 0, 0, true);
      set(Ckernels, 0, 0, Ckernels_W5X3);
      break;
    case 2:
      set(Creversible, 0, 0, false);
      set(Ckernels, 0, 0, Ckernels_W5X3);
      break;
    default:
      report_core_error("Illegal DWT kernels choice found in COD/COC marker segment.");
  }
  if (use_precincts) {
    // The segment lists resolutions from the lowest up, while record 0 of Cprecincts is the
    // highest, hence levels - r. With 5 levels there are six bytes, the first going to record 5
    // and the last to record 0. The high four bits are the vertical exponent: 0x87 gives 256 by
    // 128.
    for (int r = 0; r <= levels; ++r) {
      const uint32_t sizes = in.read(1);
      set(Cprecincts, levels - r, 0, 1 << (sizes >> 4));
      set(Cprecincts, levels - r, 1, 1 << (sizes & 0x0F));
    }
  }
  // Comes after the optional precinct bytes, so the whole body has to be accounted for by the
  // fields read above.
  in.expect_end();
  return true;
}
