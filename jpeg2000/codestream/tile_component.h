// One component of a tile: its region, coding parameters, resolutions with
// their subbands and precinct slots, and what the decoded region needs of
// them.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/region.h"
#include "jpeg2000/codestream/resolution_partition.h"

struct tile_state;

struct tile_component_state : ManagedObject {
  tile_state* tile = nullptr;
  int index = 0;
  RegionCoords sub_sampling;
  RegionDims region;
  RegionDims apparent_region;
  tile_component_coding coding;
  int apparent_levels = 0;  // negative when more levels are discarded than exist
  int kernel_id = 0;
  int extra_precision = 0;
  int modes = 0;  // `Cmodes`
  // Synthesis supports of the kernels: how far the low and high bands
  // reach beyond a region.
  int low_support = 0;
  int high_support = 0;
  // Where the position-driven orders step over this component's precincts
  // on the canvas.
  int64_t grid_step_y = 0, grid_step_x = 0;
  int64_t grid_start_y = 0, grid_start_x = 0;
  resolution_state* resolutions = nullptr;  // levels + 1, index = level

  tile_component_state() = default;
  tile_component_state(const tile_component_state&) = delete;
  tile_component_state& operator=(const tile_component_state&) = delete;
  // Releases live precincts and frees the slots and resolutions.
  ~tile_component_state();

  // Reads the component's parameters and builds its resolutions, subbands
  // and precinct slots; answers the number of precincts.
  int64_t build(tile_state* owner, int component_index);
  // The apparent regions and precinct ranges for the state's restrictions;
  // answers the precincts inside them.
  int64_t apply_restrictions();
};
