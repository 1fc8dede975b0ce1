// Yields, one at a time, the precinct whose next packet comes next in a
// tile's code-stream, following the tile's progression order or its
// progression changes. A precinct's packets are told apart by its own layer
// counter, so the sequencer yields precinct slots, not packets.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/region.h"

class j2k_params;
struct precinct_slot;
struct resolution_state;
struct tile_state;

// Progression orders as `Corder` and `Porder` give them.
enum progression_order { kLRCP = 0, kRLCP = 1, kRPCL = 2, kPCRL = 3, kCPRL = 4 };

class packet_sequencer : public ManagedObject {
 public:
  explicit packet_sequencer(tile_state* tile);
  packet_sequencer(const packet_sequencer&) = delete;
  packet_sequencer& operator=(const packet_sequencer&) = delete;

  // The slot of the next precinct, with its resolution and absolute index,
  // or null when the tile has no more packets in reach (for now: a POC of a
  // later tile-part may add more).
  precinct_slot* next(resolution_state*& resolution, RegionCoords& index);

 private:
  // Sets up the next progression; false when there is none (yet).
  bool start_progression();
  void reset_loops();
  void set_component_grid(int component);
  bool wanted(const precinct_slot& slot) const;
  // The slot at (row, column) relative to the resolution's first precinct.
  precinct_slot* slot_at(resolution_state& resolution, int64_t row, int64_t column,
                         RegionCoords& index) const;
  precinct_slot* next_in_layer_order(resolution_state*& resolution, RegionCoords& index);
  precinct_slot* next_in_position_order(resolution_state*& resolution, RegionCoords& index);
  // The precinct of component `c` at resolution `r` whose packet is due at
  // the current grid point, if any.
  precinct_slot* candidate(int c, int r, resolution_state*& resolution, RegionCoords& index);
  // Scans the resolution's precincts (layer-driven orders).
  precinct_slot* scan_precincts(int c, int r, resolution_state*& resolution, RegionCoords& index);

  tile_state* tile_;
  bool common_sub_sampling_ = true;
  int64_t grid_end_y_ = 0, grid_end_x_ = 0;
  int order_ = kLRCP;
  int first_resolution_ = 0, first_component_ = 0;
  int layer_end_ = 0, resolution_end_ = 0, component_end_ = 0;
  int layer_ = 0, component_ = 0, resolution_ = 0;
  int64_t precinct_row_ = 0, precinct_column_ = 0;
  int64_t grid_start_y_ = 0, grid_start_x_ = 0;
  int64_t step_y_ = 1, step_x_ = 1;
  int64_t position_y_ = 0, position_x_ = 0;
  bool active_ = false;  // a progression is under way
  bool spent_ = false;   // no progression is left
  bool default_used_ = false;
  bool poc_checked_ = false;
  bool use_poc_ = false;
  int poc_instance_ = 0;
  int poc_record_ = 0;
};
