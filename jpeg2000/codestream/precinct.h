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
// (the sequencer passes over it). A precinct passed by its PLT address
// keeps that address: released before it was ever built, it is built when
// a block needs it and read there; released once built, it is never built
// again.
struct precinct_slot {
  precinct* live = nullptr;
  bool released = false;
  int32_t address = -1;  // of its first packet; -1 while read in sequence
  int32_t length = 0;    // of all its packets
  bool empty() const { return !live && !released; }
  bool addressed() const { return address >= 0; }
  bool buildable() const { return !live && (!released || addressed()); }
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
  int packets_read = 0;        // negative once nothing more can be read
  int64_t blocks_to_open = 0;
  precinct_band bands[4];  // indexed by band
  block_coding_state* storage = nullptr;
  uint64_t nodes = 0;
};

// At most this many tag-tree nodes in one precinct: a bound on what a
// code-stream can make the decoder hold for one precinct.
constexpr uint64_t kMaxPrecinctNodes = uint64_t(1) << 20;

// Whether the precinct at absolute index `index` of `resolution` lies
// within the apparent components, levels and precincts of its tile.
bool precinct_in_reach(const resolution_state& resolution, RegionCoords index);

// Builds the precinct at absolute index `index` of `resolution` into its
// buildable slot; one passed by address starts complete.
precinct* build_precinct(resolution_state& resolution, RegionCoords index);

// Gives the blocks' records back to the server, frees the record and marks
// the slot released for good.
void release_precinct(precinct* record, buffer_server* server);
