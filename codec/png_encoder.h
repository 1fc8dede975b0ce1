// PNG encoding of raster bitmaps: 1- and 8-bit bitmaps as palette images,
// 24-bit as RGB, 32-bit as RGB without its fourth byte, 32-bit with alpha as
// RGBA.
#pragma once

#include <cstdint>

#include "codec/codec_failure.h"

class RasterBitmap;

// 1 with the file in *out (MemAlloc; the caller frees it), or 0 with no
// buffer and the reason in `error_text`.
int EncodePngToMemory(char (&error_text)[kErrorTextSize], const RasterBitmap& bitmap,
                      uint8_t** out, uint32_t* out_size, bool interlaced);
// 1, or 0 with the reason in `error_text` and no file left behind.
int EncodePngToFile(char (&error_text)[kErrorTextSize], const RasterBitmap& bitmap,
                    const char* path, bool interlaced);
