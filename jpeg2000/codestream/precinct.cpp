/*
 * Builds precinct records and takes them down again. build_precinct finds the code-blocks of each
 * band that fall in the precinct, lays all the bands' tag trees in one node array and ties the
 * record to its slot. release_precinct undoes this and leaves the slot unable to be built again.
 * The slot outlasts the record, so it alone tells later callers what became of the precinct.
 */
#include "jpeg2000/codestream/precinct.h"

#include <memory>

#include "jpeg2000/codestream/buffer_server.h"
#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/resolution_partition.h"
#include "jpeg2000/codestream/tile_component.h"
#include "jpeg2000/codestream/tile_state.h"

namespace {

// Ranges are half-open, and the ends are summed in 64 bits so that position plus size cannot
// overflow.
bool contains(const RegionDims& range, int64_t y, int64_t x) {
  return y >= range.pos.y && y < int64_t(range.pos.y) + range.size.y && x >= range.pos.x &&
         x < int64_t(range.pos.x) + range.size.x;
}

// Lays out the band's tag trees at `nodes` and marks the blocks that lie
// outside what is decoded; answers the blocks left to open.
int64_t set_up_band(const subband_state& band, precinct_band& out, block_coding_state* nodes,
                    bool inside_region, uint8_t modes) {
  out.nodes = nodes;
  // The leaves come first in raster order, so in a band 3 blocks wide the block at row 1, column 2
  // is node 5.
  build_tag_tree(out.blocks.size.y, out.blocks.size.x, nodes);
  int64_t to_open = 0;
  for (int64_t r = 0; r < out.blocks.size.y; ++r) {
    for (int64_t c = 0; c < out.blocks.size.x; ++c) {
      block_coding_state& block = nodes[r * out.blocks.size.x + c];
      block.modes = modes;
      block.thrown_away = !inside_region || !contains(band.apparent_blocks, out.blocks.pos.y + r,
                                                      out.blocks.pos.x + c);
      if (!block.thrown_away) ++to_open;
    }
  }
  return to_open;
}

}  // namespace

// The index is absolute, like apparent_precincts; only the slot array counts from the resolution's
// first precinct.
bool precinct_in_reach(const resolution_state& resolution, RegionCoords index) {
  const tile_component_state& component = *resolution.component;
  const tile_state& tile = *component.tile;
  return resolution.level <= component.apparent_levels &&
         component.index >= tile.first_apparent_component &&
         component.index < tile.first_apparent_component + tile.num_apparent_components &&
         contains(resolution.apparent_precincts, index.y, index.x);
}

precinct* build_precinct(resolution_state& resolution, RegionCoords index) {
  const tile_component_state& component = *resolution.component;
  const tile_state& tile = *component.tile;
  const RegionDims& range = resolution.precinct_indices;
  // Slots lie row by row: with a range starting at (2, 3) and 4 wide, index (3, 5) gives slot 6.
  precinct_slot& slot =
      resolution.slots[int64_t(index.y - range.pos.y) * range.size.x + (index.x - range.pos.x)];
  const RegionDims cell = precinct_region(resolution, index.y, index.x);
  uint64_t nodes = 0;
  RegionDims blocks[4];
  // Nodes are counted over all bands first, so the limit is checked before anything is allocated.
  for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
    blocks[b] = blocks_in_resolution_region(resolution, b, cell);
    nodes += tag_tree_node_count(blocks[b].size.y, blocks[b].size.x);
  }
  if (nodes > kMaxPrecinctNodes) {
    report_core_error("Code-stream has too many code-blocks in one precinct for this decoder.");
  }
  precinct* record = new precinct;
  if (!record) {
    report_core_error(
        "Heap exhausted.  Unable to allocate sufficient memory for code-block state "
        "information.");
  }
  try {
    // A precinct without blocks keeps a null storage but still gets a record, since its packets
    // have headers to read.
    if (nodes > 0) {
      record->storage = j2k_allocate_array<block_coding_state>(nodes);
      std::uninitialized_value_construct_n(record->storage, nodes);
      record->nodes = nodes;
    }
  } catch (...) {
    // No slot points to the record yet, so it has to be freed here.
    delete record;
    throw;
  }
  record->resolution = &resolution;
  record->slot = &slot;
  record->layers_needed = tile.apparent_layers;
  record->inside_region = precinct_in_reach(resolution, index);
  // Its packets were passed in sequence: they are read at its address.
  record->complete = slot.addressed();
  // No layer is left for the sequence, while packets_read stays 0 so that reading at the address
  // begins with the first packet.
  if (record->complete) record->next_layer = tile.num_layers;
  block_coding_state* next = record->storage;
  for (int b = resolution.first_band; b <= resolution.last_band; ++b) {
    record->bands[b].blocks = blocks[b];
    record->blocks_to_open += set_up_band(resolution.bands[b], record->bands[b], next,
                                          record->inside_region, uint8_t(component.modes));
    // Steps by the same count that sized the array, so the bands fill it exactly.
    next += tag_tree_node_count(blocks[b].size.y, blocks[b].size.x);
  }
  slot.live = record;
  slot.released = false;
  return record;
}

void release_precinct(precinct* record, buffer_server* server) {
  // The records go back first, because they are reached through the node array freed next.
  for (uint64_t n = 0; n < record->nodes; ++n) record->storage[n].records.release(server);
  if (record->storage) MemFreeArray(record->storage);
  record->slot->live = nullptr;
  record->slot->released = true;
  // Released without an address makes buildable() false, even for a precinct that was passed by
  // address.
  record->slot->address = -1;
  delete record;
}
