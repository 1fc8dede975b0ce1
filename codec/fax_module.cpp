/*
 * Passes decoder requests on with the int flags turned into bools, and runs a one-shot encoder
 * whose buffer goes to the caller only on success.
 */
#include "codec/fax_module.h"

#include "codec/fax_decoder.h"
#include "codec/fax_encoder.h"

ScanlineDecoder* FaxModule::CreateDecoder(const uint8_t* src, uint32_t size, int width, int height,
                                          int k, int end_of_line, int encoded_byte_align,
                                          int black_is_1, int columns, int rows) {
  return FaxDecoder::Create(src, size, width, height, k, end_of_line != 0, encoded_byte_align != 0,
                            black_is_1 != 0, columns, rows);
}

int FaxModule::EncodeG4(const uint8_t* src, int width, int height, int pitch, uint8_t** out,
                        uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  // FaxEncoder leaves these checks to its caller; widening before the 7 is added keeps a width
  // near the int limit from overflowing.
  if (width < 1 || height < 1 || pitch < (int64_t{width} + 7) / 8) return 0;
  FaxEncoder encoder(src, width, height, pitch);
  if (!encoder.Encode()) return 0;
  *out = encoder.DetachOutput(out_size);
  return 1;
}
