// The resolutions and subbands of one tile-component: their regions, the
// precinct and code-block partitions, the quantisation of each subband and
// the largest tag-tree storage a precinct of a resolution needs.
#pragma once

#include <cstdint>

#include "jpeg2000/codestream/region.h"
#include "jpeg2000/codestream/subband_quantisation.h"

class j2k_params;
struct precinct_slot;
struct resolution_state;
struct tile_component_state;

struct subband_state {
  int band = 0;  // 0 LL, 1 HL, 2 LH, 3 HH
  bool high_y = false;
  bool high_x = false;
  RegionDims region;
  subband_quantisation quantisation;
  RegionDims block_partition;  // origin and block size, in band coordinates
  RegionDims block_indices;    // first block and count
  RegionCoords blocks_per_precinct;
  RegionCoords log2_blocks_per_precinct;
  // Set by the tile: its resolution, and what the decoded region needs.
  resolution_state* resolution = nullptr;
  RegionDims apparent_region;
  RegionDims apparent_blocks;
};

struct resolution_state {
  int level = 0;      // 0 the lowest
  int dwt_level = 0;  // `Clevels` at level 0, else `Clevels` + 1 - level
  RegionDims region;
  RegionDims precinct_partition;  // the coding origin and the precinct size
  RegionDims precinct_indices;    // first precinct and count
  int first_band = 0;             // 0 at level 0, else 1 (HL, LH, HH)
  int last_band = 0;
  subband_state bands[4];  // indexed by band
  uint64_t largest_tag_tree_nodes = 0;
  // Set by the tile: its component, the part the decoded region needs, the
  // precinct slots (count y × count x, raster order) and the cursor of the
  // position-driven packet orders (relative to the first precinct).
  tile_component_state* component = nullptr;
  RegionDims apparent_region;
  RegionDims apparent_precincts;
  precinct_slot* slots = nullptr;
  RegionCoords cursor;
};

// What a tile-component's coding parameters say, as the tile read them.
struct tile_component_coding {
  int levels = 0;
  bool reversible = false;
  bool use_precincts = false;
  RegionCoords block_size;     // `Cblk`
  RegionCoords coding_origin;  // `Calign_blk_last`
  int precision = 0;           // the component's bit depth
};

// Fills resolutions[0..levels] from the top down over `component_region`;
// `cod`, `qcd` and `rgn` are the tile-component's objects (`rgn` may be
// null). Partition and quantisation faults are core errors.
void build_resolutions(const tile_component_coding& coding, j2k_params* cod, j2k_params* qcd,
                       j2k_params* rgn, const RegionDims& component_region,
                       resolution_state* resolutions);

// The region of precinct (row, column) of a resolution, clipped to it.
RegionDims precinct_region(const resolution_state& resolution, int64_t row, int64_t column);

// The blocks of `band` inside a region of the resolution (a precinct).
RegionDims blocks_in_resolution_region(const resolution_state& resolution, int band,
                                       const RegionDims& region);
