// The PNG and TIFF predictors of PDF's DecodeParms, undone row by row or over
// a whole decoded buffer.
#pragma once

#include <cstdint>

enum class PredictorKind { kNone, kTiff, kPng };

struct PredictorLayout {
  PredictorKind kind = PredictorKind::kNone;
  uint32_t colors = 0;
  uint32_t bits_per_component = 0;
  uint32_t columns = 0;
  uint32_t row_bytes = 0;    // bytes of one decoded row
  uint32_t pixel_bytes = 0;  // bytes of one pixel, at least 1
};

// 1, 2, 4, 8 or 16 bits per component.
bool IsSupportedComponentDepth(int bits);

// Predictor 2 is TIFF, 10 and above PNG, any other value none. With a
// predictor, Colors and Columns must be at least 1, BitsPerComponent one of
// 1, 2, 4, 8 or 16, and a row (PNG: with its tag byte) within the size
// limit; otherwise gives false.
bool MakePredictorLayout(int predictor, int colors, int bits_per_component, int columns,
                         PredictorLayout* layout);

// Undoes the PNG filter `tag` in place on `row` (row_bytes bytes); `above` is
// the previous decoded row, null for the first row. An unknown tag leaves the
// row as it is.
void UnfilterPngRow(uint8_t tag, uint8_t* row, const uint8_t* above, const PredictorLayout& layout);

// Undoes TIFF predictor 2 in place on one row of row_bytes bytes.
void UndoTiffPredictorRow(uint8_t* row, const PredictorLayout& layout);

// Whole-buffer forms. The PNG form replaces *buffer by a new block of
// N × row_bytes bytes, N = (size + 1) / (row_bytes + 1): a last row one byte
// short takes that byte as 0. It frees the old block, and gives false (the
// old block freed, *buffer null) when the new one cannot be allocated. The
// TIFF form works in place on the whole rows.
bool UndoPngPredictor(uint8_t** buffer, uint32_t* size, const PredictorLayout& layout);
void UndoTiffPredictor(uint8_t* buffer, uint32_t size, const PredictorLayout& layout);
