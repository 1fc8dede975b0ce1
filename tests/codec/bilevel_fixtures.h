// Black-and-white test pages: text-like strokes in 1-bit rows, as a PBM file
// for the independent producers and as the module's 1-bit bitmaps.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/raster_bitmap.h"
#include "tests/codec/codec_test_util.h"

namespace kqtest {

// Packed rows of (width + 7) / 8 bytes, most significant bit first, 1 for
// ink (black) as PBM and min-is-white TIFF store it: lines of glyph-like
// strokes in words, with margins, every pad bit 0. Glyphs are 10 dots high
// and each dot `scale` × `scale` pixels: 3 is small print at 300 dpi.
Bytes TextLikeInk(int width, int height, uint32_t seed, int scale = 1);

// The ink as a binary PBM (P4) file.
Bytes PbmOf(const Bytes& ink, int width, int height);

// The ink as what a 1-bit bitmap holds: default pitch, 1 white, 0 black,
// the bits and bytes past the width `pad` (0 or 1 in each bit).
Bytes BilevelRowsOf(const Bytes& ink, int width, int height, bool pad_bits_set = false);

// A 1-bit bitmap of the ink (default palette unless the caller sets one).
std::unique_ptr<RasterBitmap> BilevelBitmapOf(const Bytes& ink, int width, int height,
                                              bool pad_bits_set = false);

}  // namespace kqtest
