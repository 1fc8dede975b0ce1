// A GifModule caller for the tests: reads the header, walks the blocks and
// decodes every frame of a file fed in pieces, keeping what was reported.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "codec/gif_module.h"
#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct GifFrameDecoded {
  int result = 0;
  bool announced = false;  // the frame callback was called
  uint32_t data_position = 0;
  IntRect rect;
  int32_t local_palette_count = 0;
  Bytes local_palette;  // as the frame callback saw it; empty for none
  int32_t delay = 0;
  int32_t user_input = 0;
  int32_t transparent_index = 0;
  int32_t disposal = 0;
  bool interlaced = false;
  std::vector<int32_t> row_order;
  std::map<int32_t, Bytes> rows;
  std::string error;  // after a failed frame
};

struct GifDecoded {
  int header_result = 0;
  int info_result = 0;
  std::string error;  // of the header or the walk
  int32_t width = 0;
  int32_t height = 0;
  Bytes global_palette;
  int32_t background_index = 0;
  int32_t frame_count = 0;
  std::vector<GifFrameDecoded> frames;
};

struct GifDecodeOptions {
  size_t piece = 0;  // 0: the whole file at once
  bool keep_palettes = true;
  bool refuse_frames = false;
  bool keep_rows = true;  // else only the row numbers
};

GifDecoded DecodeGif(const Bytes& file, const GifDecodeOptions& options = {});

}  // namespace kqtest
