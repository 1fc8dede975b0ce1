// Everything one open code-stream holds: its input and marker reader, the
// parameter clusters, the main header's packed headers, TLM index and
// comments, the image, tile and component geometry, and the restrictions
// that the region decompressor applies. Every field starts zero, so that a
// state an error left half-built is destroyed like a complete one.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/region.h"
#include "jpeg2000/codestream/tile_ref.h"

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
  RegionDims region;  // of interest

  RegionCoords* sub_sampling = nullptr;
  int* precision = nullptr;
  bool* is_signed = nullptr;
  float* crg_y = nullptr;
  float* crg_x = nullptr;

  tile_ref* tile_refs = nullptr;

  bool caching_source = false;
  bool tiles_accessed = false;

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
  void finish_tlm(bool holds_sot, bool tlm_seen);
};
