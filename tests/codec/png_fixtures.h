// PNG files for the PNG tests: written by the Python imaging library and by
// ImageMagick in every colour type and depth, with the pixels the imaging
// library decodes from each, and small files written by the installed
// libpng for chunks the tools do not write.
#pragma once

#include <string>
#include <vector>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

struct PngFixture {
  std::string name;  // "pil-RGBA", "im-g2" …
  Bytes file;
  int width = 0;
  int height = 0;
  // The imaging library's decode (8-bit files): in the file's own mode
  // (palette indices for palette files), as RGB and as RGBA.
  Bytes native;
  Bytes rgb;
  Bytes rgba;
};

// Made once per test process; a missing tool fails the test that asks.
const std::vector<PngFixture>& PngFixtures();
const PngFixture& PngFixtureNamed(const std::string& name);

// The samples of a 16-bit file without gamma chunks through libpng's
// simplified reader, as big-endian pairs (the order in the file).
Bytes SimplifiedRead16(const Bytes& file, bool colour);

struct PngWriteSpec {
  int width = 1;
  int height = 1;
  int color_type = 0;
  int bit_depth = 8;
  bool interlaced = false;
  Bytes pixels;  // packed rows, top-down
  double gamma = 0;  // gAMA when above 0
  bool srgb = false;
  bool background = false;  // bKGD of background_rgb
  uint16_t background_rgb[3] = {0, 0, 0};
};

// A file written by the installed libpng.
Bytes WritePngWithLibpng(const PngWriteSpec& spec);

}  // namespace kqtest
