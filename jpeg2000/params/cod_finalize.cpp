// Defaults of the coding style for values no marker segment gave. Values
// are written only where a lookup with inheritance finds nothing, so the
// main-header object receives the defaults and specific objects keep theirs.
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/siz_params.h"

namespace {

// Whether components 0, 1 and 2 can share a colour transform: equal
// reversibility (read from this tile's object of each), precision and
// sub-sampling.
bool first_three_components_agree(j2k_params* cod) {
  j2k_params* siz = cod->access_cluster("SIZ");
  bool reversible[3] = {false, false, false};
  int precision[3] = {0, 0, 0};
  int sampling[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  for (int c = 0; c < 3; ++c) {
    j2k_params* component = cod->access_relation(cod->tile_index(), c, 0, true);
    if (component) component->get(Creversible, 0, 0, reversible[c]);
    if (siz) {
      siz->get(Sprecision, c, 0, precision[c]);
      siz->get(Ssampling, c, 0, sampling[c][0]);
      siz->get(Ssampling, c, 1, sampling[c][1]);
    }
  }
  for (int c = 1; c < 3; ++c) {
    if (reversible[c] != reversible[0] || precision[c] != precision[0] ||
        sampling[c][0] != sampling[0][0] || sampling[c][1] != sampling[0][1]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void cod_params::finalize() {
  int value = 0;
  bool flag = false;
  // The code-stream-wide attributes live only in component-general objects.
  if (component_index() == -1) {
    if (!get(Clayers, 0, 0, value)) {
      set(Clayers, 0, 0, 1);
    } else if (value > kMaxQualityLayers) {
      report_core_error("Illegal number of quality layers, ", value,
                        ", detected by coding parameter sub-system; legal code-streams may have no "
                        "more than 16384 quality layers.");
    }
    if (!get(Cuse_sop, 0, 0, flag)) set(Cuse_sop, 0, 0, false);
    if (!get(Cuse_eph, 0, 0, flag)) set(Cuse_eph, 0, 0, false);
    if (!get(Corder, 0, 0, value)) set(Corder, 0, 0, 0);
    if (!get(Calign_blk_last, 0, 0, flag)) set(Calign_blk_last, 0, 0, false);
    if (!get(Calign_blk_last, 0, 1, flag)) set(Calign_blk_last, 0, 1, false);
  }
  if (!get(Clevels, 0, 0, value)) {
    set(Clevels, 0, 0, 5);
  } else if (value > kMaxDwtLevels) {
    report_core_error("Illegal number of DWT levels, ", value,
                      ", detected by coding parameter sub-system; legal code-streams may have no "
                      "more than 32 DWT levels in any given tile-component.");
  }

  // A COC that changes only reversibility gets matching kernels rather than
  // inheriting the COD's.
  bool reversible = false;
  if (get(Creversible, 0, 0, reversible, false) && !get(Ckernels, 0, 0, value, false)) {
    set(Ckernels, 0, 0, reversible ? Ckernels_W5X3 : Ckernels_W9X7);
  }
  if (!get(Creversible, 0, 0, reversible)) {
    reversible = false;
    set(Creversible, 0, 0, false);
  }
  if (!get(Ckernels, 0, 0, value)) {
    set(Ckernels, 0, 0, reversible ? Ckernels_W5X3 : Ckernels_W9X7);
  }
  if (!get(Cblk, 0, 0, value)) set(Cblk, 0, 0, 64);
  if (!get(Cblk, 0, 1, value)) set(Cblk, 0, 1, 64);
  if (!get(Cmodes, 0, 0, value)) set(Cmodes, 0, 0, 0);

  if (component_index() == -1) {
    bool ycc = false;
    if (!get(Cycc, 0, 0, ycc)) {
      set(Cycc, 0, 0, num_components() == 3 && first_three_components_agree(this));
    } else if (ycc && num_components() < 3) {
      set(Cycc, 0, 0, false);
    }
  }

  if (get(Cprecincts, 0, 0, value, false)) set(Cuse_precincts, 0, 0, true);
  if (!get(Cuse_precincts, 0, 0, flag)) set(Cuse_precincts, 0, 0, false);
}
