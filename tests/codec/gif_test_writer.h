// Writes GIF files for the edge cases that real writers never produce: LZW
// code streams code by code, descriptors outside the screen, odd code sizes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct GifFrameSpec {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  uint8_t code_size = 2;
  Bytes data;       // the LZW bytes, split into sub-blocks by the writer
  Bytes preceding;  // raw blocks before the descriptor (extensions)
};

struct GifSpec {
  std::string signature = "GIF89a";
  uint16_t width = 0, height = 0;
  int palette_bits = 2;  // a global palette of 2^bits entries; 0 for none
  std::vector<GifFrameSpec> frames;
};

Bytes WriteGif(const GifSpec& spec);

// LZW codes packed least significant bit first, each with its own width.
Bytes PackGifCodes(const std::vector<std::pair<uint32_t, uint32_t>>& codes_and_widths);

// GIF LZW of `indices` with `root_size` bits a root, starting with a clear
// code, ending with the end code; a full table is kept, never cleared.
Bytes GifLzwEncode(const Bytes& indices, uint32_t root_size);

// Indices of a width × height frame: pixel i of row r is (r + i) % colours.
Bytes IndexRamp(size_t width, size_t height, uint32_t colours);

}  // namespace kqtest
