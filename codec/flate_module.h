// Flate and LZW: whole-stream decoding with the PDF predictors, row-by-row
// decoding of flate images, and flate compression. Buffers handed back
// through `out` are the caller's to free with MemFree.
#pragma once

#include <cstdint>

class ScanlineDecoder;

class FlateModule {
 public:
  // A row decoder of width × height pixels of n_comps components of bpc bits,
  // Pitch = (width × n_comps × bpc + 7) / 8. Null when width, height or
  // n_comps is below 1, bpc is not 1, 2, 4, 8 or 16, a size passes the codec
  // limit, the predictor parameters are unusable, or an allocation fails.
  // `src` is not copied and must outlive the decoder.
  virtual ScanlineDecoder* CreateDecoder(const uint8_t* src, uint32_t size, int width, int height,
                                         int n_comps, int bpc, int predictor, int colors,
                                         int bits_per_component, int columns);

  // Decodes a whole FlateDecode (is_lzw false) or LZWDecode stream and
  // undoes its predictor. Returns the source bytes consumed, with the result
  // in *out; -1 with no buffer when the LZW data is unusable, the predictor
  // parameters are unusable (Predictor 2 or ≥ 10 needs Colors ≥ 1,
  // BitsPerComponent 1, 2, 4, 8 or 16 and Columns ≥ 1), the input or output
  // passes the codec size limit, or an allocation fails. A damaged flate
  // stream keeps what it produced. `estimate` (0: none) sizes the first
  // flate output buffer.
  virtual int32_t FlateOrLzwDecode(bool is_lzw, const uint8_t* src, uint32_t size, int early_change,
                                   int predictor, int colors, int bits_per_component, int columns,
                                   uint32_t estimate, uint8_t** out, uint32_t* out_size);

  // 1 with the zlib-compressed data (default level) in *out; 0 with no
  // buffer when compression or an allocation fails.
  virtual int Encode(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size);
};
