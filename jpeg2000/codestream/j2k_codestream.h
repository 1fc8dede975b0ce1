// The handle through which everything above the code-stream layer reaches
// a code-stream: one pointer to its state, null before open_input and after
// close. Copies share the state. Errors are core errors and throw.
#pragma once

#include "jpeg2000/codestream/region.h"
#include "jpeg2000/codestream/tile_handles.h"

class j2k_compressed_source;
struct codestream_state;

class j2k_codestream {
 public:
  // Builds the state on `source` (which stays the caller's). An error leaves
  // the state half-built and attached: close must still be called.
  void open_input(j2k_compressed_source* source);
  void close();
  bool exists() const { return state != nullptr; }

  // `max_components`, `max_layers` below 1 mean all; a null `region` the
  // whole image.
  void apply_input_restrictions(int first_component, int max_components, int discard_levels,
                                int max_layers, const RegionDims* region);

  // Component queries count from the first apparent component.
  int get_component_count();
  int get_component_precision(int c);
  bool get_component_signed(int c);
  void get_component_subsampling(int c, RegionCoords& out);
  void get_component_registration(int c, RegionCoords scale, RegionCoords& out);
  // Component -1: the region of interest on the canvas.
  void get_image_region(int c, RegionDims& out);
  int get_level_count();
  void map_region_to_canvas(int c, RegionDims region, RegionDims& out);
  // The tiles that cover the region of interest.
  void get_tile_range(RegionDims& out);
  // Opens a tile of the index range; its code-blocks are reached through
  // its components, resolutions and subbands.
  tile_handle open_tile(RegionCoords tile_index);
  // True once the data read proved truncated or damaged: a tile ended
  // before every packet that the restrictions keep was read, or its data
  // was warned of as damaged.
  bool is_damaged() const;

  codestream_state* state = nullptr;

 private:
  int code_stream_component(int c) const;
  // The component's sub-sampling with the discarded levels applied.
  void factors_of(int c, int64_t& y, int64_t& x) const;
};
