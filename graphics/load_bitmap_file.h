// Image files into bitmaps: through the imaging library when it is bound
// (BMP, GIF, JPEG, PNG), else through the Windows image loader (BMP only).
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/gdiplus_binding.h"
#include "graphics/raster_bitmap.h"

// Through the graphics module's binding (none before the module exists).
// Null when the file cannot be read.
RasterBitmap* LoadBitmapFile(const WCHAR* path);
// The same through `binding`.
RasterBitmap* LoadBitmapFile(const WCHAR* path, const GdiplusBinding& binding);

// With `mode` 2 decodes the file at `path`; with any other mode the `size`
// bytes at `data`. 1-bit and 8-bit indexed images keep their depth and
// palette (opaque), 32-bit ARGB stays 32-bit, every other format becomes
// 24-bit. Null on any failure.
constexpr int kDecodeFile = 2;
RasterBitmap* DecodeWithGdiplus(const GdiplusBinding& binding, int mode, const uint8_t* data,
                                size_t size, const WCHAR* path);
