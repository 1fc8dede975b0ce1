// CCITT fax: Group 4 encoding of 1-bit images and row decoders for
// CCITTFaxDecode data of every kind.
#pragma once

#include <cstdint>

class ScanlineDecoder;

class FaxModule {
 public:
  // A row decoder of `src` (not copied; it must outlive the decoder) with
  // the DecodeParms K, EndOfLine, EncodedByteAlign, BlackIs1, Columns and
  // Rows; Columns 0 takes `width` and Rows 0 `height`. Rows are 1 bit per
  // pixel with 1 = white, or 1 = black with BlackIs1. Null when the width is
  // below 1 or beyond any real page (2^20 pixels), the height is negative,
  // or an allocation fails.
  virtual ScanlineDecoder* CreateDecoder(const uint8_t* src, uint32_t size, int width, int height,
                                         int k, int end_of_line, int encoded_byte_align,
                                         int black_is_1, int columns, int rows);

  // Group 4 data of `height` rows of `pitch` bytes at `src`, 1 = white: 1
  // with the data in *out (freed with MemFree); 0 with no buffer when width
  // or height is below 1, pitch < (width + 7) / 8, or the output cannot be
  // allocated within the codec size limit.
  virtual int EncodeG4(const uint8_t* src, int width, int height, int pitch, uint8_t** out,
                       uint32_t* out_size);
};
