// GIF frames as the installed giflib reads them, record by record: each
// frame's descriptor, palette, graphic-control fields and pixel indices.
#pragma once

#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct GiflibFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  Bytes local_palette;  // R, G, B entries; empty for none
  // Graphic control, or delay 0, user input 0, disposal 0, transparency -1.
  int delay = 0;
  int user_input = 0;
  int transparent_index = -1;
  int disposal = 0;
  std::vector<Bytes> rows;  // top to bottom
};

// The frames of `file`; a file giflib cannot read fails the test (throws).
std::vector<GiflibFrame> GiflibFrames(const Bytes& file);

// Row numbers of an interlaced frame of `height` rows in stored order.
std::vector<int> InterlacedRowOrder(int height);

}  // namespace kqtest
