/*
 * Sets up one component of a tile and later narrows it to what the decoded region needs. `build`
 * reads the coding parameters, checks them against the declared profile, builds the resolutions,
 * allocates their precinct slots and derives the grid that position-driven packet orders step
 * over. `apply_restrictions` relies on those resolutions and on the filter supports that `build`
 * stored, and can be run again because it overwrites its results. The destructor releases live
 * precincts through the tile's buffer server, so the tile and its code-stream state must outlive
 * the component.
 */
#include "jpeg2000/codestream/tile_component.h"

#include <algorithm>
#include <memory>

#include "jpeg2000/codestream/buffer_server.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/coding_partition.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/tile_state.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"
#include "jpeg2000/params/siz_params.h"
#include "jpeg2000/transform/j2k_kernels.h"

namespace {

// At most this many precincts in one tile: a bound on the slot arrays a
// code-stream can make the decoder hold.
constexpr int64_t kMaxTilePrecincts = int64_t(1) << 22;

// Rounds towards minus infinity for a positive divisor, where plain division rounds towards zero:
// -1 over 8 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The part of `a` inside `b`, empty (size 0) when they miss.
RegionDims intersect(const RegionDims& a, const RegionDims& b) {
  RegionDims out;
  auto span = [](int64_t p, int64_t s, int64_t q, int64_t t, int32_t& pos, int32_t& size) {
    // The ends are formed in 64 bits, since position plus size may exceed 32.
    const int64_t begin = std::max(p, q), end = std::min(p + s, q + t);
    pos = int32_t(begin);
    size = int32_t(std::max<int64_t>(end - begin, 0));
  };
  span(a.pos.y, a.size.y, b.pos.y, b.size.y, out.pos.y, out.size.y);
  span(a.pos.x, a.size.x, b.pos.x, b.size.x, out.pos.x, out.size.x);
  return out;
}

// A canvas region seen by a component sub-sampled by `factors`.
RegionDims component_part(const RegionDims& canvas, RegionCoords factors) {
  // Both edges are rounded up, and the size is their difference. A canvas span 5..12 with factor 2
  // becomes 3..6, size 3, for the canvas samples 6, 8 and 10; neighbouring regions therefore meet
  // without gap or overlap.
  const int64_t y = ceil_ratio(canvas.pos.y, factors.y), x = ceil_ratio(canvas.pos.x, factors.x);
  RegionDims out;
  out.pos = {int32_t(y), int32_t(x)};
  out.size.y = int32_t(ceil_ratio(int64_t(canvas.pos.y) + canvas.size.y, factors.y) - y);
  out.size.x = int32_t(ceil_ratio(int64_t(canvas.pos.x) + canvas.size.x, factors.x) - x);
  return out;
}

// Decoding goes on after a violation. Raising the profile to 3 makes the later profile tests fail,
// so one code-stream is not warned about again and again.
void warn_profile(codestream_state& state, const char* text) {
  report_core_warning(text);
  state.profile = 3;
}

void check_block_profile(codestream_state& state, const tile_component_coding& coding, int modes) {
  const RegionCoords& blk = coding.block_size;
  if (state.profile == 0) {
    if (blk.y != blk.x || (blk.y != 32 && blk.y != 64)) {
      warn_profile(state,
                   "Profile violation detected (code-stream is technically illegal).  Profile-0 "
                   "code-streams must have nominally square code-block dimensions, measuring "
                   "32x32 or 64x64.  You should set \"Sprofile\" to 1 or 2.");
    } else if (modes & (0x1 | 0x2 | 0x8)) {
      warn_profile(state,
                   "Profile violation detected (code-stream is technically illegal).  Profile-0 "
                   "code-streams may not use the BYPASS, RESET or CAUSAL block coder mode "
                   "switches.  You should set \"Sprofile\" to 1 or 2.");
    }
  }
  // The profile is read afresh here: a warning above has already made it 3 and this test is then
  // skipped.
  if (state.profile == 1 && (blk.y > 64 || blk.x > 64)) {
    warn_profile(state,
                 "Profile violation detected (code-stream is technically illegal).  Profile-1 "
                 "code-streams may not have code-block dimensions larger than 64.  You should "
                 "set \"Sprofile\" to 2.");
  }
  if (state.profile < 2 && (coding.coding_origin.y || coding.coding_origin.x)) {
    warn_profile(state,
                 "Profile violation detected (code-stream is technically illegal).  Profile-0 "
                 "and Profile-1 code-streams must have their coding origin (anchor point) set "
                 "to 0.  A non-zero coding origin might be permitted in unrestricted Part 1 "
                 "code-streams, or it may end up being legal only in JPEG2000 Part 2.");
  }
}

void check_resolution_profile(codestream_state& state, const resolution_state& resolution,
                              int component, RegionCoords factors) {
  const RegionCoords& size = resolution.region.size;
  // Scaling by the sub-sampling factors measures the lowest resolution on the canvas: 80 samples
  // with factor 2 count as 160 and exceed 128.
  if (resolution.level == 0 && component < 4 && state.profile < 2 &&
      (int64_t(size.y) * factors.y > 128 || int64_t(size.x) * factors.x > 128)) {
    warn_profile(state,
                 "Profile violation detected (code-stream is technically illegal).  Profile-0 "
                 "and Profile-1 code-streams must have sufficient DWT levels to permit "
                 "extraction of a low resolution image which is no larger than 128x128.   Try "
                 "setting a larger value for \"Clevels\" or else set \"Sprofile\" to 2.");
  }
  const RegionCoords& count = resolution.precinct_indices.size;
  if (state.profile == 0 && size.y <= 128 && size.x <= 128 && int64_t(count.y) * count.x > 1) {
    warn_profile(state,
                 "Profile violation detected (code-stream is technically illegal).  Profile-0 "
                 "code-streams may have multiple precincts only in those tile-component "
                 "resolutions whose dimensions are greater than 128x128.");
  }
}

}  // namespace

// Also handles a component whose `build` stopped part-way: without resolutions there is nothing to
// release, and a resolution that had not reached its allocation has null slots.
tile_component_state::~tile_component_state() {
  if (!resolutions) return;
  buffer_server* server = tile->state->buffers;
  for (int r = 0; r <= coding.levels; ++r) {
    resolution_state& resolution = resolutions[r];
    if (!resolution.slots) continue;
    const int64_t count =
        int64_t(resolution.precinct_indices.size.y) * resolution.precinct_indices.size.x;
    for (int64_t n = 0; n < count; ++n) {
      if (resolution.slots[n].live) release_precinct(resolution.slots[n].live, server);
    }
    MemFreeArray(resolution.slots);
  }
  // The array was constructed in raw memory, so its elements are destroyed by hand before the
  // memory is freed.
  std::destroy_n(resolutions, coding.levels + 1);
  MemFreeArray(resolutions);
}

// Returns the number of precincts of this component. The tile's own total is read for the limit
// but not changed here.
int64_t tile_component_state::build(tile_state* owner, int component_index) {
  tile = owner;
  index = component_index;
  codestream_state& state = *tile->state;
  sub_sampling = state.sub_sampling[index];
  region = component_part(tile->region, sub_sampling);
  j2k_params* cod = state.cluster(kCodCluster)->access_relation(tile->number, index, 0, true);
  j2k_params* qcd = state.cluster(kQcdCluster)->access_relation(tile->number, index, 0, true);
  j2k_params* rgn = state.cluster(kRgnCluster)->access_relation(tile->number, index, 0, true);
  coding.precision = state.precision[index];
  coding.coding_origin = tile->coding_origin;
  // Only a COD segment gives these; without one nothing can be decoded.
  if (!(cod->get(Clevels, 0, 0, coding.levels) && cod->get(Creversible, 0, 0, coding.reversible) &&
        cod->get(Ckernels, 0, 0, kernel_id) &&
        cod->get(Cuse_precincts, 0, 0, coding.use_precincts) &&
        cod->get(Cblk, 0, 0, coding.block_size.y) && cod->get(Cblk, 0, 1, coding.block_size.x) &&
        cod->get(Cmodes, 0, 0, modes))) {
    report_core_error(
        "The code-stream has no COD marker segment giving the coding style of a tile-component!");
  }
  // The parameters take more levels than a code-stream may hold; every
  // shift below relies on this bound.
  if (coding.levels < 0 || coding.levels > kMaxDwtLevels) {
    report_core_error("Illegal number of DWT levels, ", coding.levels,
                      ", detected by coding parameter sub-system; legal code-streams may have no "
                      "more than 32 DWT levels in any given tile-component.");
  }
  // Derived steps all come from the LL step, so its absence is caught here. Explicit steps are
  // checked band by band when the subbands are quantised.
  if (!coding.reversible) {
    bool derived = false;
    float step = 0;
    if (!qcd->get(Qderived, 0, 0, derived) || (derived && !qcd->get(Qabs_steps, 0, 0, step))) {
      report_core_error(
          "Tile-components which are compressed using the irreversible processing path must "
          "have quantization parameters specified in the QCD/QCC marker segments, either "
          "explicitly, or through the implicit derivation from the quantization parameters for "
          "the LL subband, as explained in the JPEG2000 standard, ISO/IEC 15444-3.  The "
          "present set of code-stream parameters is not legal.");
    }
  }
  apparent_levels = coding.levels;
  // Keeps the smallest level count met so far in the code-stream state.
  state.min_dwt_levels = std::min(state.min_dwt_levels, coding.levels);
  extra_precision = !coding.reversible ? 7 : tile->ycc ? 5 : 4;
  check_block_profile(state, coding, modes);
  {
    j2k_kernels kernels(kernel_id, coding.reversible);
    // `apply_restrictions` widens regions by these supports, so they have to be set before it
    // runs.
    kernels.get_impulse_response(2, low_support);
    kernels.get_impulse_response(3, high_support);
  }

  const int count = coding.levels + 1;
  resolutions = j2k_allocate_array<resolution_state>(uint64_t(count));
  // Constructed before the partitions are built, so that the slot pointers are null and the
  // destructor can cope if building throws.
  std::uninitialized_value_construct_n(resolutions, count);
  build_resolutions(coding, cod, qcd, rgn, region, resolutions);

  int shift = 0;
  if (rgn && rgn->get(Rshift, 0, 0, shift) && shift > 37 && state.profile < 2) {
    warn_profile(state,
                 "Profile violation detected (code-stream is technically illegal).  The "
                 "\"Rshift\" attribute may not exceed 37, except in Profile-2 (the unrestricted "
                 "profile).");
  }
  int64_t precincts = 0;
  // Start at the maximum so that the first resolution replaces them; the loop leaves the finest
  // precinct spacing in each direction.
  grid_step_y = grid_step_x = INT64_MAX;
  for (int r = 0; r < count; ++r) {
    resolution_state& resolution = resolutions[r];
    // These links point into the array, so it must stay where it is for the component's lifetime.
    resolution.component = this;
    for (subband_state& band : resolution.bands) band.resolution = &resolution;
    check_resolution_profile(state, resolution, index, sub_sampling);
    const int64_t slots =
        int64_t(resolution.precinct_indices.size.y) * resolution.precinct_indices.size.x;
    precincts += slots;
    // Tested before the slots are allocated, and together with the precincts already counted on
    // the tile, so that many components cannot pass the bound of 4194304 by sharing it out.
    if (tile->precinct_total + precincts > kMaxTilePrecincts) {
      report_core_error("Code-stream has too many precincts in one tile for this decoder.");
    }
    // An empty resolution still gets one slot, so the pointer is not null; the destructor uses the
    // true count of 0.
    resolution.slots = j2k_allocate_array<precinct_slot>(uint64_t(std::max<int64_t>(slots, 1)));
    std::uninitialized_value_construct_n(resolution.slots, std::max<int64_t>(slots, 1));
    const RegionCoords& size = resolution.precinct_partition.size;
    // Converts a precinct to canvas units: with 5 levels, resolution 3, size 256 and factor 2, the
    // step is (256 << 2) * 2 = 2048. A size of 32768 shifted by 32 reaches 2^47, hence the 64-bit
    // arithmetic.
    const int shift_up = coding.levels - r;
    grid_step_y = std::min(grid_step_y, (int64_t(size.y) << shift_up) * sub_sampling.y);
    grid_step_x = std::min(grid_step_x, (int64_t(size.x) << shift_up) * sub_sampling.x);
  }
  const RegionCoords& origin = coding.coding_origin;
  // The last grid line at or before the tile's start. With step 2048 and origin 0, a tile at 3000
  // starts from 2048; with origin 1, a tile at 0 starts from -2047, which needs the floor
  // division.
  grid_start_y =
      origin.y + floor_div(int64_t(tile->region.pos.y) - origin.y, grid_step_y) * grid_step_y;
  grid_start_x =
      origin.x + floor_div(int64_t(tile->region.pos.x) - origin.x, grid_step_x) * grid_step_x;
  return precincts;
}

// Walks down from the full resolution, working out what each level and band must supply, and
// returns how many precincts that takes.
int64_t tile_component_state::apply_restrictions() {
  codestream_state& state = *tile->state;
  apparent_region = component_part(tile->apparent_region, sub_sampling);
  apparent_levels = coding.levels - state.discard_levels;
  const bool apparent = index >= tile->first_apparent_component &&
                        index < tile->first_apparent_component + tile->num_apparent_components;
  int64_t in_reach = 0;
  // Carried from level to level without clipping; each use below cuts its own copy to the
  // resolution or band, so filter support reaching past an edge is dropped there.
  RegionDims needed = apparent_region;
  for (int r = coding.levels; r >= 0; --r) {
    resolution_state& resolution = resolutions[r];
    resolution.apparent_region = intersect(needed, resolution.region);
    // The intersection keeps the range within the precincts that have slots.
    resolution.apparent_precincts =
        intersect(partition_index_range(resolution.apparent_region, resolution.precinct_partition),
                  resolution.precinct_indices);
    for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
      subband_state& band = resolution.bands[b];
      const RegionCoords support{band.high_y ? high_support : low_support,
                                 band.high_x ? high_support : low_support};
      // The lowest resolution is its own LL band, so no synthesis filter widens it. Above it, each
      // direction is widened by the support of the filter that the band feeds.
      band.apparent_region =
          r == 0
              ? resolution.apparent_region
              : intersect(subband_region(needed, band.high_y, band.high_x, support), band.region);
      band.apparent_blocks = partition_index_range(band.apparent_region, band.block_partition);
    }
    // Regions are set for every component and level, but the count takes in just the apparent
    // components and the resolutions left after discarding.
    if (apparent && r <= apparent_levels) {
      in_reach +=
          int64_t(resolution.apparent_precincts.size.y) * resolution.apparent_precincts.size.x;
    }
    // The next lower resolution acts as the LL input of this level's synthesis, so it is widened
    // by the low-pass support both ways.
    needed = subband_region(needed, false, false, {low_support, low_support});
  }
  return in_reach;
}
