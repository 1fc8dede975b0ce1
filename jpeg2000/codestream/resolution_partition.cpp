/*
 * Cuts a tile-component into resolutions, precincts, subbands and code-blocks by walking from the
 * highest resolution down, carrying one region that is halved at each step. At each level the
 * precinct partition comes first, because the block partition of a band is derived from it, and
 * the tag-tree bound comes last, because it counts blocks in the finished bands. The two lookups
 * at the end read these stored partitions, so a level must be built before they are asked about
 * it.
 */
#include "jpeg2000/codestream/resolution_partition.h"

#include <algorithm>

#include "jpeg2000/codestream/block_coding_state.h"
#include "jpeg2000/codestream/coding_partition.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/cod_params.h"

namespace {

// Without explicit precincts a precinct spans the largest legal cell.
constexpr int32_t kLargestPrecinct = 32768;

RegionCoords precinct_size(const tile_component_coding& coding, j2k_params* cod, int level) {
  RegionCoords size{kLargestPrecinct, kLargestPrecinct};
  // With 5 levels, level 5 reads record 0 and level 0 reads record 5.
  if (coding.use_precincts) {
    // Record 0 is the highest resolution; the last stands for lower ones.
    cod->get(Cprecincts, coding.levels - level, 0, size.y);
    cod->get(Cprecincts, coding.levels - level, 1, size.x);
  }
  return size;
}

// One direction of the block partition of a band: blocks never exceed the
// precinct; above level 0 the cell is halved into band coordinates.
void block_cell(int32_t nominal, int32_t precinct, int32_t origin, bool above_lowest, bool high,
                int32_t& block_origin, int32_t& block_size, int32_t& per_precinct) {
  // The cell is measured in resolution samples, so a nominal block counts double above level 0.
  // Nominal 64 with precinct 256 gives a cell of 128, 2 blocks per precinct and band blocks of 64;
  // with precinct 64 the cell is cut to 64 and the band blocks to 32.
  const int64_t size = std::min<int64_t>(int64_t(nominal) * (above_lowest ? 2 : 1), precinct);
  per_precinct = int32_t(precinct / size);
  // An origin of 1 maps to ceil(1 / 2) = 1 in a low band but to ceil((1 - 1) / 2) = 0 in a high
  // one; an origin of 0 stays 0 in both.
  block_origin = above_lowest && high ? 0 : origin;
  block_size = int32_t(above_lowest ? size / 2 : size);
  // A precinct of size 1 above level 0 halves to 0 and ends here; at level 0 the same precinct is
  // not halved and passes.
  if (block_size < 1) {
    report_core_error(
        "Precinct partition dimensions must be >= 2 in all but the lowest resolution level!");
  }
}

void build_bands(const tile_component_coding& coding, j2k_params* qcd, j2k_params* rgn,
                 resolution_state& resolution) {
  const bool above_lowest = resolution.level > 0;
  for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
    subband_state& band = resolution.bands[b];
    band.band = b;
    band.high_y = b >= 2;
    band.high_x = b == 1 || b == 3;
    // Level 0 holds just the LL band, which is the resolution itself, so it is not halved again.
    band.region = above_lowest ? subband_region(resolution.region, band.high_y, band.high_x)
                               : resolution.region;
    band.quantisation = quantise_subband(qcd, rgn, coding.levels, b, resolution.dwt_level,
                                         coding.reversible, coding.precision);
    const RegionDims& precincts = resolution.precinct_partition;
    block_cell(coding.block_size.y, precincts.size.y, precincts.pos.y, above_lowest, band.high_y,
               band.block_partition.pos.y, band.block_partition.size.y, band.blocks_per_precinct.y);
    block_cell(coding.block_size.x, precincts.size.x, precincts.pos.x, above_lowest, band.high_x,
               band.block_partition.pos.x, band.block_partition.size.x, band.blocks_per_precinct.x);
    check_coding_partition(band.block_partition);
    band.block_indices = partition_index_range(band.region, band.block_partition);
    band.log2_blocks_per_precinct = {log2_ceiling(band.blocks_per_precinct.y),
                                     log2_ceiling(band.blocks_per_precinct.x)};
  }
}

// The precincts of the first two rows and columns hold the largest ones:
// later precincts repeat their shapes or are cut by the region's end.
uint64_t largest_tag_tree_nodes(const resolution_state& resolution) {
  uint64_t largest = 0;
  const RegionDims& range = resolution.precinct_indices;
  for (int64_t row = 0; row < std::min<int64_t>(2, range.size.y); ++row) {
    for (int64_t column = 0; column < std::min<int64_t>(2, range.size.x); ++column) {
      const RegionDims cell = precinct_region(resolution, range.pos.y + row, range.pos.x + column);
      // The bands of one precinct need their trees together, so their nodes are added before
      // precincts are compared. A resolution without precincts yields 0.
      uint64_t nodes = 0;
      for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
        const RegionDims blocks = blocks_in_resolution_region(resolution, b, cell);
        nodes += tag_tree_node_count(blocks.size.y, blocks.size.x);
      }
      largest = std::max(largest, nodes);
    }
  }
  return largest;
}

// Works in 64 bits because a cell's far edge can pass the 32-bit range. A cell 32768..65536 over a
// region 100..40000 gives position 32768 and length 7232; a miss gives length 0.
int64_t clip_span(int64_t begin, int64_t end, int64_t region_begin, int64_t region_end,
                  int32_t& pos) {
  begin = std::max(begin, region_begin);
  end = std::min(end, region_end);
  pos = int32_t(begin);
  return end > begin ? end - begin : 0;
}

}  // namespace

// Row and column count from the partition's origin, not from the resolution's first precinct, so
// callers add `precinct_indices.pos` to a relative index.
RegionDims precinct_region(const resolution_state& resolution, int64_t row, int64_t column) {
  const RegionDims& partition = resolution.precinct_partition;
  const RegionDims& region = resolution.region;
  RegionDims cell;
  const int64_t y = partition.pos.y + row * partition.size.y;
  const int64_t x = partition.pos.x + column * partition.size.x;
  cell.size.y = int32_t(clip_span(y, y + partition.size.y, region.pos.y,
                                  int64_t(region.pos.y) + region.size.y, cell.pos.y));
  cell.size.x = int32_t(clip_span(x, x + partition.size.x, region.pos.x,
                                  int64_t(region.pos.x) + region.size.x, cell.pos.x));
  return cell;
}

RegionDims blocks_in_resolution_region(const resolution_state& resolution, int band,
                                       const RegionDims& region) {
  const subband_state& subband = resolution.bands[band];
  const RegionDims in_band =
      resolution.level > 0 ? subband_region(region, subband.high_y, subband.high_x) : region;
  return partition_index_range(in_band, subband.block_partition);
}

void build_resolutions(const tile_component_coding& coding, j2k_params* cod, j2k_params* qcd,
                       j2k_params* rgn, const RegionDims& component_region,
                       resolution_state* resolutions) {
  RegionDims region = component_region;
  for (int level = coding.levels; level >= 0; --level) {
    resolution_state& resolution = resolutions[level];
    resolution.level = level;
    // With 5 levels, level 5 gets DWT level 1 and level 1 gets 5; level 0 shares 5 because its LL
    // band comes from the same decomposition as level 1's bands.
    resolution.dwt_level = level == 0 ? coding.levels : coding.levels + 1 - level;
    resolution.region = region;
    resolution.precinct_partition = {coding.coding_origin, precinct_size(coding, cod, level)};
    check_coding_partition(resolution.precinct_partition);
    resolution.precinct_indices = partition_index_range(region, resolution.precinct_partition);
    resolution.first_band = level == 0 ? 0 : 1;
    resolution.last_band = level == 0 ? 0 : 3;
    build_bands(coding, qcd, rgn, resolution);
    resolution.largest_tag_tree_nodes = largest_tag_tree_nodes(resolution);
    // The low-pass part in both directions is the next lower resolution.
    region = subband_region(region, false, false);
  }
}
