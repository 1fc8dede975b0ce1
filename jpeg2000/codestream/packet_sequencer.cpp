/*
 * Picks the precinct whose packet comes next in a tile, following the default progression or the
 * POC records one after another. next() runs the loops of the current progression and asks
 * start_progression for another when they are used up. The loop counters are members, so a call
 * resumes at the precinct returned before. That precinct is returned again until the caller fills
 * its slot, advances its next_layer or completes it; nothing here marks a packet as read.
 */
#include "jpeg2000/codestream/packet_sequencer.h"

#include <algorithm>

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/tile_component.h"
#include "jpeg2000/codestream/tile_state.h"
#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/poc_params.h"

namespace {

// A power of two shares no bit with its predecessor: 4 & 3 is 0, while 6 & 5 is 4. Zero and
// negative values are refused first.
bool is_power_of_two(int value) { return value > 0 && (value & (value - 1)) == 0; }

}  // namespace

packet_sequencer::packet_sequencer(tile_state* tile) : tile_(tile) {
  for (int c = 0; c < tile->num_components; ++c) {
    const RegionCoords& factors = tile->components[c].sub_sampling;
    if (!is_power_of_two(factors.y) || !is_power_of_two(factors.x)) common_sub_sampling_ = false;
  }
  // Widening before the addition keeps position plus size from overflowing 32 bits. Both ends are
  // exclusive.
  grid_end_y_ = int64_t(tile->region.pos.y) + tile->region.size.y;
  grid_end_x_ = int64_t(tile->region.pos.x) + tile->region.size.x;
}

// False means that no progression can start now. With spent_ set this is final; without it, a POC
// instance may still be waiting for its tile-part, and a later call tries again.
bool packet_sequencer::start_progression() {
  codestream_state& state = *tile_->state;
  j2k_params* poc_cluster = state.cluster(kPocCluster);
  if (!poc_checked_) {
    poc_checked_ = true;
    j2k_params* poc = poc_cluster->access_relation(tile_->number, -1, 0, true);
    int value = 0;
    use_poc_ = poc && poc->get(Porder, 0, 0, value, false, false);
  }
  if (!use_poc_) {
    // The default progression covers the whole tile, so it runs once.
    if (default_used_) return false;
    default_used_ = true;
    j2k_params* cod = state.cluster(kCodCluster)->access_relation(tile_->number, -1, 0, true);
    order_ = kLRCP;
    cod->get(Corder, 0, 0, order_);
    first_resolution_ = first_component_ = 0;
    layer_end_ = tile_->num_layers;
    component_end_ = tile_->num_components;
    // Resolution 0 comes on top of the decomposition levels: 5 levels give resolutions 0 to 5, so
    // the exclusive end is 6.
    resolution_end_ = tile_->max_levels + 1;
  } else {
    int fields[6] = {};
    for (;;) {
      // Each instance holds one tile-part's POC; later ones wait for their
      // tile-part.
      if (poc_instance_ >= tile_->parts_read) return false;
      j2k_params* poc = poc_cluster->access_relation(tile_->number, -1, poc_instance_, true);
      if (!poc) {
        spent_ = true;
        return false;
      }
      bool found = true;
      // A record counts only if all six fields are there: first resolution, first component, layer
      // end, resolution end, component end and order.
      for (int f = 0; f < 6 && found; ++f) {
        found = poc->get(Porder, poc_record_, f, fields[f], false, false);
      }
      if (found) break;
      // A missing record 0 means an instance without records, which ends the sequence. A miss
      // further on only ends this instance: after records 0 and 1, the miss at 2 leads to record 0
      // of the next instance.
      if (poc_record_ == 0) {
        spent_ = true;
        return false;
      }
      ++poc_instance_;
      poc_record_ = 0;
    }
    if (poc_instance_ == 0 && poc_record_ == 0 && state.profile == 0 &&
        (fields[0] != 0 || fields[1] != 0)) {
      report_core_warning(
          "Profile violation detected (code-stream is technically illegal).  In a Profile-0 "
          "code-stream, the first progression order change of the first POC marker segment in "
          "the main or any tile header must start from resolution and component index 0.");
      // The changed profile makes the test above fail from now on, so other tiles sharing this
      // state do not repeat the warning.
      state.profile = 3;
    }
    // Advanced before the record is run, so the next call takes the one after it.
    ++poc_record_;
    first_resolution_ = fields[0];
    first_component_ = fields[1];
    // The ends may exceed what the tile has: a layer end of 100 with 20 layers becomes 20. The
    // starts are left as they are, and reset_loops checks them against these ends.
    layer_end_ = std::min(fields[2], tile_->num_layers);
    resolution_end_ = std::min(fields[3], tile_->max_levels + 1);
    component_end_ = std::min(fields[4], tile_->num_components);
    order_ = fields[5];
  }
  if (order_ < kLRCP || order_ > kCPRL) order_ = kLRCP;
  // These two orders walk one grid for all components at the smallest step, which relies on the
  // steps dividing one another. CPRL steps each component over its own grid and is exempt.
  if ((order_ == kRPCL || order_ == kPCRL) && !common_sub_sampling_) {
    report_core_error(
        "Attempting to use a spatially progressive packet sequence where position order "
        "dominates component order. This is illegal when the component sub-sampling factors are "
        "not exact powers of 2!");
  }
  reset_loops();
  return true;
}

void packet_sequencer::reset_loops() {
  layer_ = 0;
  component_ = first_component_;
  resolution_ = first_resolution_;
  precinct_row_ = precinct_column_ = 0;
  // A progression that covers nothing is passed over before anything is
  // indexed by it.
  active_ = layer_end_ > 0 && first_component_ < component_end_ &&
            first_resolution_ < resolution_end_ && first_component_ >= 0 && first_resolution_ >= 0;
  // The layer orders use neither the precinct cursors nor the position grid.
  if (!active_ || order_ < kRPCL) return;
  // Only what the progression covers: a long POC costs what its records do.
  for (int c = first_component_; c < component_end_; ++c) {
    tile_component_state& component = tile_->components[c];
    const int end = std::min(resolution_end_, component.coding.levels + 1);
    // The cursors start over because an earlier progression may have moved them past precincts
    // that still have layers to come; finished ones are skipped again by wanted().
    for (int r = first_resolution_; r < end; ++r) component.resolutions[r].cursor = {};
  }
  if (order_ == kCPRL) {
    set_component_grid(component_);
    return;
  }
  step_y_ = step_x_ = INT64_MAX;
  // The smallest step is sought over all components of the tile, separately for y and x, so the
  // two may come from different components.
  for (int c = 0; c < tile_->num_components; ++c) {
    const tile_component_state& component = tile_->components[c];
    if (component.grid_step_y < step_y_) {
      step_y_ = component.grid_step_y;
      grid_start_y_ = component.grid_start_y;
    }
    if (component.grid_step_x < step_x_) {
      step_x_ = component.grid_step_x;
      grid_start_x_ = component.grid_start_x;
    }
  }
  position_y_ = grid_start_y_;
  position_x_ = grid_start_x_;
}

void packet_sequencer::set_component_grid(int component) {
  // The CPRL loop also calls this after its last component, when the index may lie past the array.
  if (component >= component_end_) return;
  const tile_component_state& c = tile_->components[component];
  step_y_ = c.grid_step_y;
  step_x_ = c.grid_step_x;
  position_y_ = grid_start_y_ = c.grid_start_y;
  position_x_ = grid_start_x_ = c.grid_start_x;
}

bool packet_sequencer::wanted(const precinct_slot& slot) const {
  if (slot.empty()) return true;
  const precinct* record = slot.live;
  if (!record || record->complete) return false;
  // Layer orders take one layer per visit, so the precinct must be exactly at the current layer.
  // Position orders take all its layers in a row: with layer_end_ 3 and next_layer 1 it stays
  // wanted for layers 1 and 2.
  return order_ < kRPCL ? record->next_layer == layer_ : record->next_layer < layer_end_;
}

precinct_slot* packet_sequencer::slot_at(resolution_state& resolution, int64_t row, int64_t column,
                                         RegionCoords& index) const {
  const RegionDims& range = resolution.precinct_indices;
  // The index handed out is absolute and may be negative, while the slot array is row by row from
  // the range's corner: row 2, column 1 of 4 columns is slot 9.
  index = {int32_t(range.pos.y + row), int32_t(range.pos.x + column)};
  return &resolution.slots[row * range.size.x + column];
}

precinct_slot* packet_sequencer::scan_precincts(int c, int r, resolution_state*& resolution,
                                                RegionCoords& index) {
  tile_component_state& component = tile_->components[c];
  // Components may have fewer levels than the tile's maximum; they have no packets at the higher
  // resolutions.
  if (r > component.coding.levels) return nullptr;
  resolution_state& res = component.resolutions[r];
  const RegionCoords& count = res.precinct_indices.size;
  // A hit leaves row and column on the returned precinct, so the next call tests it again. After a
  // miss they stand at the end, and the caller's loop step must zero them.
  for (; precinct_row_ < count.y; ++precinct_row_, precinct_column_ = 0) {
    for (; precinct_column_ < count.x; ++precinct_column_) {
      precinct_slot* slot = slot_at(res, precinct_row_, precinct_column_, index);
      if (wanted(*slot)) {
        resolution = &res;
        return slot;
      }
    }
  }
  return nullptr;
}

precinct_slot* packet_sequencer::next_in_layer_order(resolution_state*& resolution,
                                                     RegionCoords& index) {
  precinct_slot* slot = nullptr;
  if (order_ == kLRCP) {
    // Inner counters are reset in the step of the loop around them, not in an initializer, so that
    // entering again resumes in mid-loop instead of starting over.
    for (; layer_ < layer_end_; ++layer_, resolution_ = first_resolution_) {
      for (; resolution_ < resolution_end_; ++resolution_, component_ = first_component_) {
        for (; component_ < component_end_; ++component_, precinct_row_ = 0, precinct_column_ = 0) {
          if ((slot = scan_precincts(component_, resolution_, resolution, index))) return slot;
        }
      }
    }
    return nullptr;
  }
  for (; resolution_ < resolution_end_; ++resolution_, layer_ = 0) {
    for (; layer_ < layer_end_; ++layer_, component_ = first_component_) {
      for (; component_ < component_end_; ++component_, precinct_row_ = 0, precinct_column_ = 0) {
        if ((slot = scan_precincts(component_, resolution_, resolution, index))) return slot;
      }
    }
  }
  return nullptr;
}

// Tests only the first wanted precinct of the resolution against the current position. Cursor and
// position both advance row by row, so no later precinct can be due before it.
precinct_slot* packet_sequencer::candidate(int c, int r, resolution_state*& resolution,
                                           RegionCoords& index) {
  tile_component_state& component = tile_->components[c];
  if (r > component.coding.levels) return nullptr;
  resolution_state& res = component.resolutions[r];
  const RegionDims& range = res.precinct_indices;
  RegionCoords& cursor = res.cursor;
  for (;;) {
    // The width test keeps a range with rows but no columns from being indexed.
    if (cursor.y >= range.size.y || range.size.x < 1) return nullptr;
    precinct_slot* slot = slot_at(res, cursor.y, cursor.x, index);
    if (!wanted(*slot)) {
      if (++cursor.x >= range.size.x) {
        cursor.x = 0;
        ++cursor.y;
      }
      continue;
    }
    const int shift = component.coding.levels - r;
    const RegionCoords& size = res.precinct_partition.size;
    const RegionCoords& origin = tile_->coding_origin;
    // Blocks anchored at 1 put the first precinct at index -1: scale by
    // multiplying, never by shifting a negative value.
    const int64_t scale = int64_t(1) << shift;
    // Maps the precinct index to the reference grid: index 1, size 128, one level below full
    // resolution and sub-sampling 2 give 1 * 128 * 2 * 2 = 512, plus the origin.
    const int64_t y = int64_t(index.y) * size.y * scale * component.sub_sampling.y + origin.y;
    const int64_t x = int64_t(index.x) * size.x * scale * component.sub_sampling.x + origin.x;
    // A precinct that begins before the grid start never equals a position, so it is due at the
    // first one visited.
    if ((y < grid_start_y_ || y == position_y_) && (x < grid_start_x_ || x == position_x_)) {
      resolution = &res;
      return slot;
    }
    // Not due yet: the cursor stays, and the same precinct is tested at a later position.
    return nullptr;
  }
}

precinct_slot* packet_sequencer::next_in_position_order(resolution_state*& resolution,
                                                        RegionCoords& index) {
  precinct_slot* slot = nullptr;
  switch (order_) {
    case kRPCL:
      for (; resolution_ < resolution_end_;
           ++resolution_, position_y_ = grid_start_y_, position_x_ = grid_start_x_) {
        for (; position_y_ < grid_end_y_; position_y_ += step_y_, position_x_ = grid_start_x_) {
          for (; position_x_ < grid_end_x_; position_x_ += step_x_, component_ = first_component_) {
            for (; component_ < component_end_; ++component_) {
              if ((slot = candidate(component_, resolution_, resolution, index))) return slot;
            }
          }
        }
      }
      return nullptr;
    case kPCRL:
      for (; position_y_ < grid_end_y_; position_y_ += step_y_, position_x_ = grid_start_x_) {
        for (; position_x_ < grid_end_x_; position_x_ += step_x_, component_ = first_component_) {
          for (; component_ < component_end_; ++component_, resolution_ = first_resolution_) {
            for (; resolution_ < resolution_end_; ++resolution_) {
              if ((slot = candidate(component_, resolution_, resolution, index))) return slot;
            }
          }
        }
      }
      return nullptr;
    default:  // CPRL: each component steps over its own grid
      // The component is stepped first, then its grid is loaded, which also rewinds the position.
      for (; component_ < component_end_; ++component_, set_component_grid(component_)) {
        for (; position_y_ < grid_end_y_; position_y_ += step_y_, position_x_ = grid_start_x_) {
          for (; position_x_ < grid_end_x_;
               position_x_ += step_x_, resolution_ = first_resolution_) {
            for (; resolution_ < resolution_end_; ++resolution_) {
              if ((slot = candidate(component_, resolution_, resolution, index))) return slot;
            }
          }
        }
      }
      return nullptr;
  }
}

precinct_slot* packet_sequencer::next(resolution_state*& resolution, RegionCoords& index) {
  // Nothing is changed here, so the walk goes on from the same place once packets_in_reach grows.
  if (tile_->packets_in_reach_done >= tile_->packets_in_reach) return nullptr;
  for (;;) {
    if (spent_) return nullptr;
    if (active_) {
      precinct_slot* slot = order_ < kRPCL ? next_in_layer_order(resolution, index)
                                           : next_in_position_order(resolution, index);
      if (slot) return slot;
      // Keeps the used-up loops from being entered again if no further progression can start yet.
      active_ = false;
    }
    if (!start_progression()) return nullptr;
  }
}
