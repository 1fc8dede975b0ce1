// JPEG 2000 images in memory, JP2 files or raw code-streams, decoded into
// interleaved pixel buffers. Decoder errors never leave the module: they
// become a null decoder or a failed decode.
#pragma once

#include <cstdint>

class JpxDecoder;

// Receives a decode strip by strip, top to bottom.
class JpxRowSink {
 public:
  virtual ~JpxRowSink() = default;
  // Once, before any row: the image size, the channels of each pixel and
  // their precision in bits. Samples of up to 8 bits come as bytes, deeper
  // ones as 16-bit words in machine order. False stops the decode.
  virtual bool Begin(uint32_t width, uint32_t height, int channels, int precision) = 0;
  // `count` whole rows, each width × channels samples, back to back.
  virtual bool TakeRows(const void* rows, int count) = 0;
};

class JpxModule {
 public:
  // Null when the data cannot be opened.
  virtual JpxDecoder* CreateDecoder(const uint8_t* src, uint32_t size);
  // The image size at the resolution of its finest component, the
  // code-stream's component count, and the JP2 header's colour channel
  // count (0 for a raw code-stream).
  virtual void GetImageInfo(JpxDecoder* decoder, uint32_t* width, uint32_t* height,
                            uint32_t* n_comps, uint32_t* colour_channels);
  // Writes channel i of every pixel at `channel_offsets[i]` bytes into it,
  // rows `pitch` bytes apart, 8 bits per sample. With `use_jp2_mapping` the
  // channels are the JP2 header's colour channels in sRGB, else one per
  // component. 1 when the whole image was decoded; 0 when the decode could
  // not start or failed. A failure on the way still leaves a picture in the
  // buffer: all 0xFF after an error, the rows that decoded when the
  // code-stream ends early.
  virtual int Decode(JpxDecoder* decoder, uint8_t* buffer, int pitch, bool use_jp2_mapping,
                     const uint8_t* channel_offsets);
  // Decodes into `sink` a strip at a time, so that no buffer of the whole
  // image is needed. Samples keep the image's own precision (the deepest
  // channel's, 16 bits at most) unless `eight_bits` is set; four colour
  // channels (CMYK) keep the code-stream's values. Answers as
  // Decode; rows already delivered stay delivered. The decode stops at the
  // first tile whose data the code-stream does not hold.
  virtual int DecodeRows(JpxDecoder* decoder, bool use_jp2_mapping, bool eight_bits,
                         JpxRowSink& sink);
  virtual void DestroyDecoder(JpxDecoder* decoder);
};
