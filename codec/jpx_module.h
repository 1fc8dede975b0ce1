// JPEG 2000 images in memory, JP2 files or raw code-streams, decoded into
// 8-bit interleaved pixel buffers. Decoder errors never leave the module:
// they become a null decoder or a result of 0.
#pragma once

#include <cstdint>

class JpxDecoder;

class JpxModule {
 public:
  // Null when the data cannot be opened.
  virtual JpxDecoder* CreateDecoder(const uint8_t* src, uint32_t size);
  // The size of component 0 (the image unless that component is
  // sub-sampled), the code-stream's component count, and the JP2 header's
  // colour channel count (0 for a raw code-stream).
  virtual void GetImageInfo(JpxDecoder* decoder, uint32_t* width, uint32_t* height,
                            uint32_t* n_comps, uint32_t* colour_channels);
  // Writes channel i of every pixel at `channel_offsets[i]` bytes into it,
  // rows `pitch` bytes apart. With `use_jp2_mapping` the channels are the
  // JP2 header's colour channels in sRGB, else one per component. 1 when
  // decoding ran (a damaged image that stops early leaves the buffer filled
  // with 0xFF), 0 when it could not start.
  virtual int Decode(JpxDecoder* decoder, uint8_t* buffer, int pitch, bool use_jp2_mapping,
                     const uint8_t* channel_offsets);
  virtual void DestroyDecoder(JpxDecoder* decoder);
};
