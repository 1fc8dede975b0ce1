/*
 * Answers queries about an open code-stream by translating between apparent components, reduced
 * resolution and the full canvas. The state is built by open_input, may then be restricted, and is
 * read by the queries; opening a tile ends the time in which restrictions are accepted. Regions
 * are stored on the canvas at full resolution, and the discarded levels enter as extra scale
 * factors when a query is answered. Tile records are looked up in the state and created at first
 * use.
 */
#include "jpeg2000/codestream/j2k_codestream.h"

#include <algorithm>
#include <cmath>

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/tile_state.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/crg_params.h"
#include "jpeg2000/params/siz_params.h"

namespace {

// Rounds down for negative a as well, where plain division would round toward zero; b must be
// positive.
int64_t floor_ratio(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Clips [position, end) to [low, high) and stores it, an empty result with
// size 0.
void store_clipped(int64_t position, int64_t end, int64_t low, int64_t high, int32_t& out_position,
                   int32_t& out_size) {
  // An interval wholly past the upper bound keeps its own position: [50, 60) clipped to [0, 40)
  // gives position 50 and size 0.
  position = std::max(position, low);
  end = std::min(end, high);
  out_position = int32_t(position);
  out_size = int32_t(std::max<int64_t>(end - position, 0));
}

int round_offset(double value) {
  const double shifted = value + 0.5;
  // The conversion to int truncates, so a negative value is lowered by 1 first: -1.2 shifts to
  // -0.7, drops to -1.7 and becomes -1.
  return shifted >= 0 ? int(shifted) : int(shifted - 1);
}

}  // namespace

void j2k_codestream::open_input(j2k_compressed_source* source) {
  // Attached before open runs, so that close can still free the state when open throws. A state
  // already held must be closed beforehand, because the pointer is overwritten.
  state = j2k_check_made(new codestream_state);
  state->open(source);
}

void j2k_codestream::close() {
  // Other copies of the handle still point at the freed state and must not be used afterwards.
  // Closing a handle without a state does nothing.
  delete state;
  state = nullptr;
}

int j2k_codestream::code_stream_component(int c) const {
  return state->first_apparent_component + c;
}

void j2k_codestream::factors_of(int c, int64_t& y, int64_t& x) const {
  const RegionCoords& factors = state->sub_sampling[code_stream_component(c)];
  // Each discarded level doubles the factor: 2 with 3 levels discarded becomes 16. The widening
  // comes before the shift because up to 32 levels may be discarded.
  y = int64_t(factors.y) << state->discard_levels;
  x = int64_t(factors.x) << state->discard_levels;
}

void j2k_codestream::apply_input_restrictions(int first_component, int max_components,
                                              int discard_levels, int max_layers,
                                              const RegionDims* region) {
  codestream_state& s = *state;
  // Both paths in this block raise an error; open tiles merely select the message. All the checks
  // precede the first assignment, so a rejected call leaves the earlier restrictions in force.
  if (s.tiles_accessed) {
    if (s.num_open_tiles > 0) {
      report_core_error(
          "You may apply restrictions to the resolution or number of image components only "
          "after closing all open tiles.");
    }
    report_core_error(
        "You may not apply restrictions to the resolution or number of image components after "
        "the first tile access, unless the codestream object is set up to be persistent.");
  }
  if (first_component < 0 || first_component >= s.num_components) {
    report_core_error(
        "The range of apparent image components supplied to "
        "`j2k_codestream::apply_input_restrictions' is empty or illegal!");
  }
  // No tile holds more levels; beyond them the scale factors would overflow.
  if (discard_levels < 0 || discard_levels > kMaxDwtLevels) {
    report_core_error("The number of resolution levels to discard, ", discard_levels,
                      ", passed to `j2k_codestream::apply_input_restrictions' must lie between 0 "
                      "and 32!");
  }
  s.first_apparent_component = first_component;
  const int64_t wanted = max_components < 1 ? s.num_components : max_components;
  // Cuts the count at the last component: with 5 components, a first of 3 and 4 wanted, min(7, 5)
  // - 3 leaves 2. The 64-bit sum cannot wrap for a huge request.
  s.num_apparent_components =
      int(std::min<int64_t>(first_component + wanted, s.num_components) - first_component);
  s.discard_levels = discard_levels;
  s.max_apparent_layers = max_layers < 1 ? 0xFFFF : max_layers;
  // Starts again from the whole image, so each call replaces the previous region rather than
  // narrowing it.
  s.region = s.image;
  if (!region) return;
  const RegionDims& image = s.image;
  store_clipped(region->pos.y, int64_t(region->pos.y) + region->size.y, image.pos.y,
                int64_t(image.pos.y) + image.size.y, s.region.pos.y, s.region.size.y);
  store_clipped(region->pos.x, int64_t(region->pos.x) + region->size.x, image.pos.x,
                int64_t(image.pos.x) + image.size.x, s.region.pos.x, s.region.size.x);
}

int j2k_codestream::get_component_count() { return state->num_apparent_components; }

int j2k_codestream::get_component_precision(int c) {
  return state->precision[code_stream_component(c)];
}

bool j2k_codestream::get_component_signed(int c) {
  return state->is_signed[code_stream_component(c)];
}

void j2k_codestream::get_component_subsampling(int c, RegionCoords& out) {
  int64_t y = 0, x = 0;
  factors_of(c, y, x);
  out = {int32_t(y), int32_t(x)};
}

void j2k_codestream::get_component_registration(int c, RegionCoords scale, RegionCoords& out) {
  codestream_state& s = *state;
  // The offsets are read from the parameters once, at the first query, and kept in the state; a
  // non-null crg_y marks them as loaded.
  if (!s.crg_y) {
    // At least one entry, so that a request for zero bytes is not made.
    const int64_t count = std::max(s.num_components, 1);
    s.crg_y = j2k_allocate_array<float>(count);
    s.crg_x = j2k_allocate_array<float>(count);
    j2k_params* crg = s.cluster(kCrgCluster);
    for (int k = 0; k < s.num_components; ++k) {
      // If either coordinate is missing, both become 0, so a component is not left with half an
      // offset.
      if (!crg || !crg->get(CRGoffset, k, 0, s.crg_y[k]) ||
          !crg->get(CRGoffset, k, 1, s.crg_x[k])) {
        s.crg_y[k] = s.crg_x[k] = 0.0f;
      }
    }
  }
  const int k = code_stream_component(c);
  // The stored offset is a fraction of the scale: 0.3 at a scale of 8 gives 2.4, rounded to 2.
  out.y = round_offset(double(scale.y) * s.crg_y[k]);
  out.x = round_offset(double(scale.x) * s.crg_x[k]);
}

void j2k_codestream::get_image_region(int c, RegionDims& out) {
  const RegionDims& roi = state->region;
  if (c < 0) {
    out = roi;
    return;
  }
  int64_t sy = 0, sx = 0;
  factors_of(c, sy, sx);
  const int64_t y = ceil_ratio(roi.pos.y, sy), x = ceil_ratio(roi.pos.x, sx);
  out.pos = {int32_t(y), int32_t(x)};
  // The size is the difference of two converted edges, not a converted size, so regions that
  // adjoin on the canvas still adjoin in the component.
  out.size.y = int32_t(ceil_ratio(int64_t(roi.pos.y) + roi.size.y, sy) - y);
  out.size.x = int32_t(ceil_ratio(int64_t(roi.pos.x) + roi.size.x, sx) - x);
}

bool j2k_codestream::is_damaged() const {
  // Without a state the answer is false. Absent packets and a missing EOC, which the state records
  // separately, do not count as damage here.
  return state && (state->short_tiles > 0 || state->damage_warnings > 0);
}

int j2k_codestream::get_level_count() {
  codestream_state& s = *state;
  int levels = 0;
  j2k_params* cod = s.cluster(kCodCluster);
  // A minimum above 32 is no possible level count, so the main header's value is tried and stored
  // in its place. If that value cannot be read, the stored minimum is returned unchanged.
  if (s.min_dwt_levels > 32 && cod && cod->get(Clevels, 0, 0, levels) &&
      levels < s.min_dwt_levels) {
    s.min_dwt_levels = levels;
  }
  return s.min_dwt_levels;
}

void j2k_codestream::map_region_to_canvas(int c, RegionDims region, RegionDims& out) {
  // A negative component means no sub-sampling, just the discarded levels. With a factor of 2 and
  // one level discarded, position 10 and size 20 become [40, 120) on the canvas.
  int64_t sy = int64_t(1) << state->discard_levels, sx = sy;
  if (c >= 0) factors_of(c, sy, sx);
  const RegionDims& image = state->image;
  // Clipped to the whole image, not to the region of interest.
  store_clipped(region.pos.y * sy, (int64_t(region.pos.y) + region.size.y) * sy, image.pos.y,
                int64_t(image.pos.y) + image.size.y, out.pos.y, out.size.y);
  store_clipped(region.pos.x * sx, (int64_t(region.pos.x) + region.size.x) * sx, image.pos.x,
                int64_t(image.pos.x) + image.size.x, out.pos.x, out.size.x);
}

void j2k_codestream::get_tile_range(RegionDims& out) {
  const RegionDims& roi = state->region;
  const RegionDims& tiles = state->tile_partition;
  auto range = [](int64_t start, int64_t size, int64_t origin, int64_t tile_size, int32_t& first,
                  int32_t& count) {
    // Distances are taken from the tile origin: [100, 300) with tiles of 128 from 0 starts in tile
    // 0 and ends in tile 2, a count of 3. An empty region gives a count of 0.
    const int64_t d = start - origin, e = d + size;
    first = int32_t(floor_ratio(d, tile_size));
    count = e <= d ? 0 : int32_t(ceil_ratio(e, tile_size) - first);
  };
  range(roi.pos.y, roi.size.y, tiles.pos.y, tiles.size.y, out.pos.y, out.size.y);
  range(roi.pos.x, roi.size.x, tiles.pos.x, tiles.size.x, out.pos.x, out.size.x);
}

tile_handle j2k_codestream::open_tile(RegionCoords tile_index) {
  codestream_state& s = *state;
  // Set before the index is checked, so even a failed attempt ends the time for restrictions.
  s.tiles_accessed = true;
  const RegionDims& range = s.tile_indices;
  // Indices are absolute, while the table is stored by rows from the first tile; with 4 columns,
  // row 1 and column 2 lead to entry 6.
  const int64_t row = int64_t(tile_index.y) - range.pos.y;
  const int64_t column = int64_t(tile_index.x) - range.pos.x;
  // An index outside the range keeps this marker and ends in the same error as a discarded tile.
  tile_state* tile = kDiscardedTile;
  if (row >= 0 && row < range.size.y && column >= 0 && column < range.size.x) {
    tile = s.tile_refs[row * s.tile_columns + column].tile;
    // A null entry means that no record exists yet; create_tile may itself answer kDiscardedTile.
    if (!tile) tile = s.create_tile(int(row), int(column), nullptr);
  }
  // The marker must be ruled out before the record's closed flag is read.
  if (tile == kDiscardedTile || tile->closed) {
    report_core_error("Attempting to access a tile which has already been discarded or closed!");
  }
  tile->open();
  return tile_handle(tile);
}
