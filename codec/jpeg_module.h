// JPEG over libjpeg: bitmaps compressed into memory, DCTDecode data decoded
// row by row, and an incremental decoding context for data that arrives in
// pieces. A libjpeg error makes the entry return its failure value, and
// every later entry on that context fails too.
#pragma once

#include <cstdint>

class RasterBitmap;
class ScanlineDecoder;
struct JpegContext;

class JpegModule {
 public:
  // A JpegDecoder (see codec/jpeg_decoder.h), or null.
  virtual ScanlineDecoder* CreateDecoder(const uint8_t* src, uint32_t size, int width, int height,
                                         int n_comps, int color_transform);

  // 1 with the header's size, components, sample precision and whether the
  // image is stored as YCbCr or YCCK; 0 when the header cannot be read.
  virtual int LoadInfo(const uint8_t* src, uint32_t size, int* width, int* height, int* n_comps,
                       int* bpc, int* color_transform);

  // See EncodeJpeg in codec/jpeg_encoder.h.
  virtual int Encode(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size, int quality);

  // A new context, or null.
  virtual JpegContext* Start();
  virtual void Finish(JpegContext* context);
  // The next block of input. It replaces what was left of the last one (see
  // GetAvailInput) and must stay valid until the next Input or Finish.
  virtual void Input(JpegContext* context, const uint8_t* data, uint32_t size);
  // 0 header read (outputs set), 1 error or not an image header, 2 more
  // input needed.
  virtual int ReadHeader(JpegContext* context, int* width, int* height, int* n_comps);
  // Starts decompression scaled by 1 / scale_denom (1, 2, 4 or 8); false on
  // an error (now or earlier) or when more input is needed.
  virtual bool StartScanline(JpegContext* context, int scale_denom);
  // True when exactly one row was read into `buffer`; false on an error (now
  // or earlier) or when more input is needed.
  virtual bool ReadScanline(JpegContext* context, uint8_t* buffer);
  // Bytes of the current block not consumed yet, with their address in
  // *data (null when none are left) when `data` is given.
  virtual uint32_t GetAvailInput(JpegContext* context, const uint8_t** data);
};
