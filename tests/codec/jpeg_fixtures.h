// JPEG test images, and libjpeg (in-process) and djpeg as the independent
// JPEG encoder and decoders. A libjpeg error or a failing djpeg throws.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

// clang-format off: .clang-format sorts C headers first, but jpeglib.h needs
// FILE and size_t declared before it.
#include <jpeglib.h>
// clang-format on

#include "graphics/raster_bitmap.h"
#include "tests/codec/codec_test_util.h"

namespace kqtest {

// Interleaved pixels of a photo-like image: smooth gradients, soft round
// shapes, a few hard edges and a little noise. `components` 1 (grey), 3
// (R, G, B) or 4 (C, M, Y, K).
Bytes PhotoPixels(int width, int height, int components, uint32_t seed);

// A bitmap of R, G, B (or grey) pixels: format 8 takes grey pixels, 24 and 32
// turn them blue first (the fourth byte of 32 is 0x5A, to be ignored).
std::unique_ptr<RasterBitmap> BitmapOf(const Bytes& pixels, int width, int height, int format);

struct JpegImage {
  int width = 0;
  int height = 0;
  int components = 0;
  Bytes pixels;  // interleaved, rows without padding
};

struct LibjpegOptions {
  J_COLOR_SPACE in_color_space = JCS_RGB;
  J_COLOR_SPACE jpeg_color_space = JCS_UNKNOWN;  // unknown: libjpeg's default for the input
  int quality = 75;                              // set with jpeg_set_quality(quality, TRUE)
  bool progressive = false;
  size_t comment_size = 0;  // a COM marker of this many bytes after the header, when not 0
};

Bytes LibjpegCompress(const Bytes& pixels, int width, int height, int components,
                      const LibjpegOptions& options);

// `out_color_space` unknown: libjpeg's default.
JpegImage LibjpegDecompress(const Bytes& jpeg, J_COLOR_SPACE out_color_space = JCS_UNKNOWN);

// The quantisation tables the file defines, by slot.
std::vector<std::array<uint16_t, 64>> QuantTables(const Bytes& jpeg);

// djpeg -scale 1/denom, read back from its PNM output.
JpegImage Djpeg(const Bytes& jpeg, int scale_denom = 1);

// Peak signal-to-noise ratio of two equally long pixel runs, in dB.
double Psnr(const Bytes& a, const Bytes& b);

}  // namespace kqtest
