// A precinct of a tile-component resolution while its packets are read:
// the code-blocks of each subband that fall in it, with their tag trees and
// layer records, and the counters that the packet sequencer and code-block
// opening keep. Records are built when a packet or a block first needs
// them and released once their packets are read and their blocks opened.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/block_coding_state.h"
#include "jpeg2000/codestream/region.h"

class buffer_server;
struct precinct;
struct resolution_state;

// A resolution's entry for one precinct: never built, live, or released
// (never built again; the sequencer passes over it).
struct precinct_slot {
  precinct* live = nullptr;
  bool released = false;
  bool empty() const { return !live && !released; }
};

// The code-blocks of one subband inside the precinct: the leaves of the
// tag trees, in raster order, start the node storage of the band.
struct precinct_band {
  RegionDims blocks;  // first block index and count, in the band's index space
  block_coding_state* nodes = nullptr;
  // The block at an index inside `blocks`.
  block_coding_state* block(RegionCoords index) const {
    return nodes + int64_t(index.y - blocks.pos.y) * blocks.size.x + (index.x - blocks.pos.x);
  }
};

struct precinct : ManagedObject {
  resolution_state* resolution = nullptr;
  precinct_slot* slot = nullptr;
  bool complete = false;       // every layer sequenced
  bool inside_region = false;  // within the apparent components, levels and precincts
  int layers_needed = 0;       // the tile's apparent layers
  int next_layer = 0;          // the sequencer's layer counter
  int64_t blocks_to_open = 0;
  precinct_band bands[4];  // indexed by band
  block_coding_state* storage = nullptr;
  uint64_t nodes = 0;
};

// At most this many tag-tree nodes in one precinct: a bound on what a
// code-stream can make the decoder hold for one precinct.
constexpr uint64_t kMaxPrecinctNodes = uint64_t(1) << 20;

// Builds the precinct at absolute index `index` of `resolution` into its
// empty slot.
precinct* build_precinct(resolution_state& resolution, RegionCoords index);

// Gives the blocks' records back to the server, frees the record and marks
// the slot released.
void release_precinct(precinct* record, buffer_server* server);
