// The top of the decoding road: fills caller-owned interleaved channel
// buffers with a region of the rendered image, a few rows per call, tile by
// tile. Each component of a tile is pulled line by line from its engine,
// expanded onto the rendering grid, looked up in its palette, converted to
// sRGB where the mapping asks, and written at the requested precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/coding/pull_interface.h"
#include "jpeg2000/coding/sample_allocator.h"

class j2k_channel_mapping;
class jp2_srgb_converter;

class j2k_region_decompressor {
 public:
  j2k_region_decompressor();
  ~j2k_region_decompressor();
  j2k_region_decompressor(const j2k_region_decompressor&) = delete;
  j2k_region_decompressor& operator=(const j2k_region_decompressor&) = delete;

  // Without a mapping one channel reads `single_component`. Every error is
  // caught: finish runs and the answer is false.
  bool start(j2k_codestream codestream, j2k_channel_mapping* mapping, int single_component,
             int discard_levels, int max_layers, RegionDims region, RegionCoords expand_numerator,
             RegionCoords expand_denominator, bool precise);
  // Writes the next rows of `incomplete_region` into the buffers, removes
  // the rows it completes, and answers the region written in `new_region`.
  // False once an error was met (caught) or nothing is left to do.
  bool process(uint8_t** channel_buffers, bool expand_monochrome, int pixel_gap,
               RegionCoords buffer_origin, int row_gap, int suggested_increment,
               int max_region_pixels, RegionDims& incomplete_region, RegionDims& new_region,
               int precision_bits = 8, bool row_gap_in_pixels = false);
  // The same into 16-bit buffers: samples of up to 16 precision bits, pixel
  // gap and row gap counted in samples.
  bool process(uint16_t** channel_buffers, int pixel_gap, RegionCoords buffer_origin, int row_gap,
               int suggested_increment, RegionDims& incomplete_region, RegionDims& new_region,
               int precision_bits);
  // Opens the next tile now rather than in the next process call, so that
  // a tile the code-stream cannot hold is refused before the caller makes
  // buffers the size of the image. False once an error was met (caught).
  bool open_tile();
  // False when an error was met.
  bool finish();

  // The region of the rendering grid that a component region covers.
  static RegionDims rendered_dims(RegionDims region, RegionCoords numerator,
                                  RegionCoords denominator);

 private:
  struct component;
  struct channel;

  bool process_buffers(int bytes_per_sample, int pixel_gap, RegionCoords buffer_origin,
                       int64_t row_gap, int suggested_increment, int max_region_pixels,
                       RegionDims& incomplete_region, RegionDims& new_region, int precision_bits);
  void start_body(j2k_channel_mapping* mapping, int single_component, int discard_levels,
                  int max_layers, RegionDims region, RegionCoords expand_numerator,
                  RegionCoords expand_denominator);
  int add_component(int index);
  void set_up_tile();
  void set_up_engines();
  void pull_lines();
  void expand_rows(int first_column, int width);
  void write_row(int width, int pixel_gap, int bytes_per_sample, int precision_bits);
  void finish_tile();
  void release_lines();

  sample_allocator allocator_;
  j2k_codestream codestream_;
  bool failed_ = false;
  bool precise_ = false;
  RegionDims valid_tiles_;
  RegionCoords next_tile_;
  tile_handle tile_;
  bool tile_open_ = false;
  bool colour_transform_ = false;
  RegionDims tile_region_;
  RegionDims full_region_;
  int colour_channels_ = 0;
  std::vector<channel> channels_;
  jp2_srgb_converter* converter_ = nullptr;
  std::vector<component> components_;
  int discard_levels_ = 0;
  std::vector<uint8_t*> buffers_;
  std::vector<sample_line*> output_rows_;  // the rows written out, one per channel
};
