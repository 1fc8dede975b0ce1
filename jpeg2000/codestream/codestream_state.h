// Everything one open code-stream holds: its input and marker reader, the
// parameter clusters, the main header's packed headers, TLM index and
// comments, the image, tile and component geometry, and the restrictions
// that the region decompressor applies. Every field starts zero, so that a
// state an error left half-built is destroyed like a complete one.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/growable_array.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/codestream/region.h"
#include "jpeg2000/codestream/tile_ref.h"
#include "jpeg2000/codestream/tile_state.h"

class block_buffer;
class buffer_server;
class comment_text;
class j2k_compressed_source;
class j2k_params;
class marker_reader;
class packed_header_segments;
class siz_params;
class source_input;
class tlm_index;

// At most this many tile-component entries per parameter cluster: far more
// than any real image, and a bound on what a SIZ segment can make us take.
constexpr int64_t kMaxTileComponentEntries = int64_t(1) << 20;

struct codestream_state : ManagedObject {
  codestream_state() = default;
  // Frees everything the state holds; the source stays the caller's.
  ~codestream_state();
  codestream_state(const codestream_state&) = delete;
  codestream_state& operator=(const codestream_state&) = delete;

  // Reads SOC, SIZ and the rest of the main header from `source`.
  void open(j2k_compressed_source* source);

  source_input* in = nullptr;
  siz_params* siz = nullptr;
  marker_reader* marker = nullptr;
  packed_header_segments* ppm_markers = nullptr;
  buffer_server* buffers = nullptr;
  tlm_index* tlm = nullptr;
  comment_text* comments = nullptr;
  comment_text* last_comment = nullptr;

  int profile = 0;
  int num_components = 0;
  RegionDims image;
  RegionDims tile_partition;  // origin and size of the tiles
  int tile_rows = 0;
  int tile_columns = 0;
  RegionDims tile_indices;

  int first_apparent_component = 0;
  int num_apparent_components = 0;
  int discard_levels = 0;
  int min_dwt_levels = 0;
  int max_apparent_layers = 0;
  int num_open_tiles = 0;
  int short_tiles = 0;  // finished before all the packets in reach were read
  // Warnings that tile data is damaged (a marker where a packet starts, a
  // tile-part beyond its tile's count): the decode cannot be a clean one.
  int damage_warnings = 0;
  // Tiles whose tile-parts, whole as written, hold fewer packets than
  // their layers call for.
  int tiles_with_absent_packets = 0;
  // The data ended where the next SOT or the EOC should stand: a tile-part
  // followed by nothing whole was not the last one written.
  bool ended_without_eoc = false;
  RegionDims region;  // of interest

  RegionCoords* sub_sampling = nullptr;
  int* precision = nullptr;
  bool* is_signed = nullptr;
  float* crg_y = nullptr;
  float* crg_x = nullptr;

  tile_ref* tile_refs = nullptr;

  bool caching_source = false;
  bool tiles_accessed = false;

  // Tile-parts: the tile whose tile-part body is being read, where the next
  // SOT lies (-1 when the last tile-part runs to the end), and an SOT read
  // already (by the main header, or for a tile that could not take it).
  tile_state* current_tile = nullptr;
  bool seek_tile_parts = false;  // TLM gave every tile its tile-part addresses
  int64_t next_sot_address = 0;
  bool on_sot = true;
  bool sot_in_marker = false;
  bool holds_sot = false;
  sot_fields held_sot;
  block_buffer* block = nullptr;          // lent to the open code-block
  growable_array<uint32_t> packet_bytes;  // each block's body bytes in a packet

  // The tile's record, built and initialised with its first tile-part
  // header (`sot` when its SOT was read already); kDiscardedTile when the
  // tile lies outside the region of interest.
  tile_state* create_tile(int row, int column, const sot_fields* sot);
  void destroy_tile(tile_state* tile);
  // The next tile-part's SOT; false when the code-stream has no more.
  bool read_sot(sot_fields& sot);
  // False, noting a code-stream that ran out before its EOC.
  bool no_more_sot();
  // Positions the input on the SOT at `address`.
  void move_to_sot(int address);
  // Passes over the tile-part whose SOT was just read.
  void skip_tile_part();

  // Warns that tile data is damaged and counts the warning.
  template <typename... Pieces>
  void warn_of_damage(const Pieces&... pieces) {
    report_core_warning(pieces...);
    ++damage_warnings;
  }

  // The main header's parameter object of the named cluster.
  j2k_params* cluster(const char* name);
  int tile_count() const { return tile_rows * tile_columns; }

 private:
  void read_siz();
  void construct();
  void read_geometry();
  void read_components();
  void count_tiles();
  void check_profile();
  void create_clusters();
  void read_main_header();
  void keep_comment();
  void finish_tlm(bool ended_on_sot, bool tlm_seen);
};
