// JPEG compression of bitmaps through libjpeg, into a block that grows as
// the data needs.
#pragma once

#include <cstdint>

class RasterBitmap;

// The longest side libjpeg writes: a larger bitmap is refused.
constexpr int kJpegMaxSide = 65500;

// 1 with the JPEG in *out (freed with MemFree); 0 with no buffer when the
// bitmap is not of 1, 8, 24 or 32 bits per pixel, has a palette at 8 bits
// or more, libjpeg fails, or the output cannot grow within the codec size
// limit. 24- and 32-bit pixels (B, G, R[, x]) become RGB, 8-bit ones grey;
// 1-bit pixels become the RGB of their palette entry (black 0, white 1 by
// default), the same bytes as the bitmap converted to 32 bits would give.
// Quality 75 is libjpeg's default; any other quality is set with baseline
// tables. Calls on different bitmaps may run on several threads at once.
int EncodeJpeg(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size, int quality);
