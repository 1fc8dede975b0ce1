// PNG over libpng: a random-access decoder over a file or memory, a
// progressive decoder fed in pieces with the caller's callbacks, and
// encoding of raster bitmaps to memory or a file.
#pragma once

#include <cstdint>

#include "codec/codec_failure.h"

class ByteString;
class PngDecoder;
class RasterBitmap;
class PngProgressiveDecoder;

class PngModule {
 public:
  // The file's size and interlace passes (the depth is always 8 by then).
  // *color_type comes in as the file's PNG colour type and goes out as the
  // one the caller wants: grey (0), grey and alpha (4), B, G, R (2),
  // B, G, R and alpha (6), or palette colours as B, G, R (3, only from a
  // palette file). *gamma comes in as 2.2 and goes out as the display's.
  // Zero stops the decode.
  using HeaderCallback = int (*)(void* client, int32_t width, int32_t height, int32_t bit_depth,
                                 int32_t passes, int32_t* color_type, double* gamma);
  // The caller's buffer for row `row`; passes are combined into it.
  using RowBufferCallback = uint8_t* (*)(void* client, int32_t row);
  using RowDoneCallback = void (*)(void* client, int32_t row, int32_t pass);

  virtual PngDecoder* CreateDecoderFromMemory(const uint8_t* data, uint32_t size);
  virtual PngDecoder* CreateDecoderFromStream(const ByteString& file_name);
  // 1 with the PNG file in *out (the caller frees it with MemFree), or 0;
  // `interlaced` non-zero writes Adam7. 1- and 8-bit bitmaps become palette
  // images (their default palette when they have none), 24 RGB, 32 RGB
  // without the fourth byte, 0x220 RGBA; other formats are refused.
  virtual int EncodeToMemory(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size,
                             int interlaced);
  // The same into a new file; a failed encode leaves no file.
  virtual int EncodeToStream(const RasterBitmap* bitmap, const ByteString& file_name,
                             int interlaced);
  virtual const char* GetLastError();
  // A progressive decoder for `client`, or null when a callback is unset or
  // memory is short.
  virtual PngProgressiveDecoder* Start(void* client);
  virtual void Finish(PngProgressiveDecoder* context);
  virtual int Input(PngProgressiveDecoder* context, const uint8_t* data, uint32_t size);

  // Set by the user before Start.
  HeaderCallback header_callback = nullptr;
  RowBufferCallback row_buffer_callback = nullptr;
  RowDoneCallback row_done_callback = nullptr;
  char error_text[kErrorTextSize] = {};
};
