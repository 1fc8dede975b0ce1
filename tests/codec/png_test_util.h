// Helpers of the PNG tests: decoding through PngDecoder with a set of
// transforms, and rearranging pixel bytes the way a transform does.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/codec/codec_test_util.h"

class PngModule;

namespace kqtest {

// Transforms as bits, each standing for one setter of PngDecoder.
enum PngTransform : uint32_t {
  kStrip16 = 1 << 0,
  kStripAlpha = 1 << 1,
  kExpandGray = 1 << 2,
  kExpand = 1 << 3,
  kPaletteToRgb = 1 << 4,
  kBgr = 1 << 5,
  kSwapAlpha = 1 << 6,
  kSwap16 = 1 << 7,
  kTrnsToAlpha = 1 << 8,
  kFillerAfter = 1 << 9,  // 0xFF after the colour
};

struct PngImage {
  bool ok = false;
  std::string error;
  int channels = 0;
  int passes = 0;
  Bytes pixels;  // ReadImage's rows
};

// Decodes the whole of `file` from memory with `transforms` (and a screen
// gamma when above 0).
PngImage ReadPngImage(PngModule& module, const Bytes& file, uint32_t transforms,
                      double screen_gamma = 0);

// Picks channels of each pixel of `channels` bytes in the given order; -1
// stands for a byte 0xFF.
Bytes Rearrange(const Bytes& pixels, int channels, std::initializer_list<int> order);

}  // namespace kqtest
