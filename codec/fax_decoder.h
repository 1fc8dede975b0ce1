// Row-by-row decoder of CCITTFaxDecode data: pure one-dimensional Group 3
// (K = 0), mixed Group 3 (K > 0) and Group 4 (K < 0).
#pragma once

#include <cstdint>

#include "codec/fax_lines.h"
#include "codec/scanline_decoder.h"

// Widths beyond this are far beyond any real page and are refused.
constexpr int32_t kFaxMaxWidth = 1 << 20;

class FaxDecoder : public ScanlineDecoder {
 public:
  // Columns 0 takes `width`, Rows 0 takes `height`. Null when the width is
  // below 1 or above kFaxMaxWidth, the height is negative, or an allocation
  // fails. `src` is not owned and must outlive the decoder.
  static FaxDecoder* Create(const uint8_t* src, uint32_t size, int width, int height, int k,
                            bool end_of_line, bool encoded_byte_align, bool black_is_1, int columns,
                            int rows);
  ~FaxDecoder() override;

  int32_t GetSrcOffset() override;

 protected:
  bool Rewind() override;
  // Null once the data is used up. Damaged data shortens rows: what a row
  // lacks stays white.
  const uint8_t* GetNextLine() override;
  void ApplyDownScale(int32_t, int32_t) override {}

 private:
  FaxDecoder(const uint8_t* src, uint32_t size, int k, bool end_of_line, bool encoded_byte_align,
             bool black_is_1);

  const uint8_t* src_;
  uint32_t src_size_;
  int k_;
  bool end_of_line_;
  bool encoded_byte_align_;
  bool black_is_1_;
  uint64_t bit_position_ = 0;
  uint8_t* line_ = nullptr;  // the row being built
  FaxChangeList reference_;  // the changes of the row before it
  FaxChangeList changes_;    // those of the row being built
};
