// Windows and OS/2 bitmap files decoded from input that arrives in pieces:
// the caller feeds windows of the file, reads the header, then loads the
// rows, which arrive through the row callback. Entries that need more input
// return 2; the caller then takes the unused bytes (GetAvailInput), adds the
// next piece of the file and feeds both.
#pragma once

#include <cstdint>

#include "codec/codec_failure.h"

class BmpDecoder;

class BmpModule {
 public:
  // Non-zero when the caller has moved its input to byte `offset` of the
  // file: the next window it feeds starts there.
  using SeekCallback = int (*)(void* client, uint32_t offset);
  // One decoded row; `row` counts from the top of the image. 1, 4 and
  // 8 bits per pixel give palette indices, a byte each; 16 and 24 bits give
  // B, G, R; 32 bits B, G, R and a fourth byte.
  using RowCallback = void (*)(void* client, int32_t row, const uint8_t* data);

  struct ImageInfo {
    int32_t width;
    int32_t height;
    bool top_down;  // rows stored from the top
    int32_t n_comps;
    int32_t palette_count;
    const uint32_t* palette;  // 0x00RRGGBB entries, owned by the decoder
  };

  virtual const char* GetLastError();
  // A decoder for `client`, or null when a callback is unset or memory is
  // short. The callbacks are taken from the module now.
  virtual BmpDecoder* Start(void* client);
  virtual void Finish(BmpDecoder* context);
  virtual uint32_t GetAvailInput(BmpDecoder* context, const uint8_t** data);
  virtual void Input(BmpDecoder* context, const uint8_t* data, uint32_t size);
  // 1 with the header (and palette or masks) read, 2 more input needed,
  // 0 on error (GetLastError says which).
  virtual int ReadHeader(BmpDecoder* context, ImageInfo* info);
  // 1 when every row is delivered, 2 more input needed, 0 on error.
  virtual int LoadImage(BmpDecoder* context);

  // Set by the user before Start.
  SeekCallback seek_callback = nullptr;
  RowCallback row_callback = nullptr;
  char error_text[kErrorTextSize] = {};
};
