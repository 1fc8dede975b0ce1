// The working record of one tile of an open code-stream: its region, its
// components, its packet sequencer and packed headers, and its progress
// through the tile-parts and packets. Tiles are built when first met or
// first opened, and destroyed once they are both closed and finished.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/plt_index.h"
#include "jpeg2000/codestream/region.h"
#include "jpeg2000/codestream/tile_ref.h"

class j2k_params;
class packed_header_input;
class packed_header_segments;
class packet_sequencer;
struct codestream_state;
struct precinct;
struct precinct_slot;
struct resolution_state;
struct tile_component_state;

// A tile-part's SOT segment.
struct sot_fields {
  int tile = 0;
  uint32_t length = 0;  // Psot; 0 runs to the end of the code-stream
  int part = 0;         // TPsot
  int parts = 0;        // TNsot; 0 when not announced
  int64_t address = 0;  // of the SOT marker
};

struct tile_state : ManagedObject {
  tile_state(codestream_state* owner, RegionCoords tile_index, const RegionDims& tile_region);
  ~tile_state();
  tile_state(const tile_state&) = delete;
  tile_state& operator=(const tile_state&) = delete;

  // Reads the first tile-part header (`sot` when the state has read its SOT
  // already) and builds the components.
  void initialise(const sot_fields* sot);
  void open();
  // Closing through the handle: precincts that are complete go at once.
  void close();
  // No more data will be read for the tile.
  void finish();
  // Reads the next tile-part header of this tile, reading through the other
  // tiles' tile-parts on the way; false when it has no more.
  bool read_tile_part_header(const sot_fields* pending = nullptr);
  // Reads the rest of the current tile-part's packets.
  void read_rest_of_tile_part();
  // Reads the next packet of the precinct in sequence and keeps the books;
  // false when the tile-part or the data ended.
  bool read_next_packet(precinct* record);
  // A precinct once it has no block left to open: released when complete.
  void retire_if_done(precinct* record);
  bool packets_pending() const;
  // The next precinct whose packet is read in sequence, or null when the
  // tile-part has no more; precincts whose PLT address is known are passed
  // by it on the way (which may finish the tile).
  precinct_slot* next_to_read(resolution_state*& resolution, RegionCoords& index);
  // Reads the packets of a precinct passed by address there, and leaves
  // the input where it stood.
  void read_at_address(precinct* record);
  // Counts the tile, once, among those decoded from less than was coded.
  void note_short();
  // Whether the tile's data is whole as its encoder wrote it, though it
  // holds fewer packets than its layers call for.
  bool complete_as_written() const;

  codestream_state* state;
  int number;
  RegionCoords index;
  tile_ref* ref;
  RegionDims region;
  RegionDims apparent_region;
  RegionCoords coding_origin;
  int num_components = 0;
  int first_apparent_component = 0;
  int num_apparent_components = 0;
  int num_layers = 1;
  int apparent_layers = 1;
  int max_levels = 0;
  tile_component_state* components = nullptr;
  packet_sequencer* sequencer = nullptr;
  packed_header_segments* ppt = nullptr;
  packed_header_input* packed_headers = nullptr;
  const tpart_address* next_tpart = nullptr;  // where TLM says the next tile-part lies
  // Precinct addresses from PLT segments; in use only on a seekable source.
  plt_index plt;

  bool is_open = false;
  bool closed = false;
  bool use_sop = false;
  bool use_eph = false;
  bool ycc = false;
  bool initialised = false;
  bool finished = false;
  bool body_cut = false;  // a packet body ended before its declared bytes
  // The last tile-part's packets ended exactly at its declared end (or at
  // the EOC, for one that runs to the end), and the next SOT or the EOC
  // follows it.
  bool tpart_whole = false;
  bool counted_short = false;

  int announced_parts = 0;
  int parts_read = 0;
  int64_t packets_read = 0;
  int64_t precinct_total = 0;
  int64_t packets_in_reach = 0;
  int64_t packets_in_reach_done = 0;

 private:
  // Refuse a tile larger than any code-stream's data could describe.
  void check_sample_count() const;
  void check_data_suffices() const;
  void build_components();
  void check_colour_transform();
  void apply_restrictions();
  // Takes a tile-part of this tile whose SOT was read: checks it, reads
  // its marker segments up to SOD, its packed headers and its body's bounds.
  bool start_tile_part(const sot_fields& sot);
  bool read_tile_part_segments(int part);
  void take_packed_headers();
  // This tile's COD and POC parameter objects.
  j2k_params* coding() const;
  j2k_params* progressions() const;
  // Records that a precinct's packets lie at `address`, without reading them.
  void pass_by_address(precinct_slot& slot, const resolution_state& resolution, RegionCoords index,
                       int address);
};
