// Row-by-row decoder of flate-compressed image data, with the PNG and TIFF
// predictors.
#pragma once

#include <cstdint>

#include "codec/predictor.h"
#include "codec/scanline_decoder.h"

struct z_stream_s;

class FlateDecoder : public ScanlineDecoder {
 public:
  // Null when a size is out of range (see FlateModule::CreateDecoder) or an
  // allocation fails. `src` is not owned and must outlive the decoder.
  static FlateDecoder* Create(const uint8_t* src, uint32_t size, int width, int height, int n_comps,
                              int bpc, int predictor, int colors, int bits_per_component,
                              int columns);
  ~FlateDecoder() override;

  int32_t GetSrcOffset() override;
  // Destroys the decoder.
  virtual void Release();

 protected:
  bool Rewind() override;
  // The data never signals its end: a row, or the part of a row, that the
  // data does not fill is 0 (a predictor then works on zero bytes).
  const uint8_t* GetNextLine() override;
  void ApplyDownScale(int32_t, int32_t) override {}

 private:
  FlateDecoder(const uint8_t* src, uint32_t size, const PredictorLayout& layout);
  bool AllocateRows();
  // Inflates `size` bytes into `dest`, zero-filling what the data lacks.
  void InflateRow(uint8_t* dest, uint32_t size);
  // Decodes one predictor row into `dest` (row_bytes bytes).
  void DecodePredictorRow(uint8_t* dest);

  z_stream_s* stream_ = nullptr;
  const uint8_t* src_;
  uint32_t src_size_;
  PredictorLayout layout_;
  uint8_t* scanline_ = nullptr;      // pitch bytes
  uint8_t* previous_row_ = nullptr;  // row_bytes: the PNG row above
  uint8_t* current_row_ = nullptr;   // row_bytes: a predictor row being handed out
  uint8_t* raw_row_ = nullptr;       // row_bytes + 1: a PNG row with its tag byte
  uint32_t leftover_ = 0;            // bytes of current_row_ not yet handed out
};
