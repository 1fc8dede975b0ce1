// GIF files (87a and 89a) decoded from input that arrives in pieces: the
// caller feeds windows of the file, reads the header, lets the decoder walk
// all blocks to learn the frames, then decodes frames one at a time; rows
// arrive through the row callback. Entries that need more input return 2;
// the caller then takes the unused bytes (GetAvailInput), adds the next
// piece of the file and feeds both.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "codec/codec_failure.h"

class GifDecoder;

class GifModule {
 public:
  // Stores the file position of the first byte of the window last fed.
  using PositionCallback = void (*)(void* client, uint32_t* position);
  // A buffer of `size` bytes for the local palette of frame `frame`, or
  // null when the caller does not keep it.
  using PaletteCallback = uint8_t* (*)(void* client, int32_t frame, int32_t size);
  // Non-zero when the caller takes the frame and has moved its input to
  // `data_position` (the frame's first data sub-block). Without a graphic
  // control block delay, user_input and disposal are 0 and
  // transparent_index is -1.
  using FrameCallback = int (*)(void* client, uint32_t data_position, const IntRect& rect,
                                int32_t local_palette_count, const uint8_t* local_palette,
                                int32_t delay, int32_t user_input, int32_t transparent_index,
                                int32_t disposal, bool interlaced);
  // One row of the frame (counted from its top): width palette indices.
  using RowCallback = void (*)(void* client, int32_t row, const uint8_t* data);

  struct ScreenInfo {
    int32_t width;
    int32_t height;
    int32_t palette_count;   // 0 without a global palette
    const uint8_t* palette;  // R, G, B per entry, owned by the decoder
    int32_t background_index;
  };

  virtual const char* GetLastError();
  // A decoder for `client`, or null when a callback other than the palette
  // callback is unset or memory is short. The callbacks are taken now.
  virtual GifDecoder* Start(void* client);
  virtual void Finish(GifDecoder* context);
  virtual uint32_t GetAvailInput(GifDecoder* context, const uint8_t** data);
  virtual void Input(GifDecoder* context, const uint8_t* data, uint32_t size);
  // 1 read, 2 more input needed, 0 on error.
  virtual int ReadHeader(GifDecoder* context, ScreenInfo* info);
  // Walks every block up to the trailer: 1 with the number of frames,
  // 2 more input needed, 0 on error.
  virtual int LoadFrameInfo(GifDecoder* context, int32_t* frame_count);
  // Decodes frame `frame` (0-based) through the frame and row callbacks:
  // 1 done, 2 more input needed, 0 on error or for a frame that does not
  // exist.
  virtual int LoadFrame(GifDecoder* context, int32_t frame);

  // Set by the user before Start.
  PositionCallback position_callback = nullptr;
  PaletteCallback palette_callback = nullptr;
  FrameCallback frame_callback = nullptr;
  RowCallback row_callback = nullptr;
  char error_text[kErrorTextSize] = {};
};
