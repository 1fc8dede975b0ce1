// The handles through which the region decompressor and the block decoders
// reach an open tile: one pointer each onto records that the code-stream
// state owns. They own nothing; an empty handle holds null.
#pragma once

#include "jpeg2000/codestream/region.h"

class block_buffer;
struct resolution_state;
struct subband_state;
struct tile_component_state;
struct tile_state;

class subband_handle {
 public:
  explicit subband_handle(subband_state* band = nullptr) : band_(band) {}
  bool exists() const { return band_ != nullptr; }

  int get_K_max() const;
  int get_K_max_prime() const;  // K_max plus the region-of-interest up-shift
  bool get_reversible() const;
  float get_delta() const;             // 0 on the reversible path
  RegionDims get_band_region() const;  // the apparent region
  RegionDims get_block_partition() const;
  // The blocks that meet the apparent region (first index and count), and
  // the nominal block size clipped to the band.
  void get_valid_blocks(RegionDims& indices, RegionCoords& block_size) const;

  // The buffer filled with the block's passes and bytes; packets are read
  // on demand. `tile_part`, when given, receives the tile-parts read so far
  // less one. Each block opens once per tile.
  block_buffer* open_code_block(RegionCoords block_index, int* tile_part = nullptr) const;
  void close_code_block(block_buffer* buffer) const;

 private:
  subband_state* band_;
};

class resolution_handle {
 public:
  explicit resolution_handle(resolution_state* resolution = nullptr) : resolution_(resolution) {}
  bool exists() const { return resolution_ != nullptr; }

  resolution_handle access_next() const;  // empty at level 0
  int get_res_level() const;
  int get_dwt_level() const;
  RegionDims get_region() const;                  // the apparent region
  subband_handle access_subband(int band) const;  // 0 LL (level 0 only), 1 HL, 2 LH, 3 HH
  bool get_reversible() const;
  int get_kernel_id() const;

 private:
  resolution_state* resolution_;
};

class tile_component_handle {
 public:
  explicit tile_component_handle(tile_component_state* component = nullptr)
      : component_(component) {}
  bool exists() const { return component_ != nullptr; }

  bool get_reversible() const;
  // The sample precision, with the extra bits of the transforms when
  // `internal`.
  int get_bit_depth(bool internal = false) const;
  // The highest apparent resolution.
  resolution_handle access_resolution() const;

 private:
  tile_component_state* component_;
};

class tile_handle {
 public:
  explicit tile_handle(tile_state* tile = nullptr) : tile_(tile) {}
  bool exists() const { return tile_ != nullptr; }

  // Closes the tile and empties the handle.
  void close();
  bool get_ycc() const;  // the colour transform applies to the apparent components
  // Counts from the first apparent component.
  tile_component_handle access_component(int component) const;
  int get_num_components() const;  // apparent components
  RegionDims get_region() const;   // the apparent region on the canvas

 private:
  tile_state* tile_;
};
