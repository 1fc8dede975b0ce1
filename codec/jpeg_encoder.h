// JPEG compression of bitmaps through libjpeg, into a block that grows as
// the data needs.
#pragma once

#include <cstdint>

class RasterBitmap;

// 1 with the JPEG in *out (freed with MemFree); 0 with no buffer when the
// bitmap has fewer than 8 bits per pixel or a palette, libjpeg fails, or the
// output cannot grow within the codec size limit. 24- and 32-bit pixels
// (B, G, R[, x]) become RGB, 8-bit ones grey. Quality 75 is libjpeg's
// default; any other quality is set with baseline tables.
int EncodeJpeg(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size, int quality);
