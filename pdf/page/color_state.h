// The colour group of the graphics state: fill and stroke colour, each with
// its RGB form packed red in the lowest byte (-1 when it does not convert).
#pragma once

#include <cstdint>

#include "pdf/page/pdf_color.h"
#include "pdf/page/shared_ref.h"

struct PdfColorState {
  // Both colours empty: the first colour set falls back to DeviceGray.
  PdfColorState() = default;
  // Both colours DeviceGray black.
  void SetDefault();

  PdfColor fill_color;
  int32_t fill_rgb = 0;
  PdfColor stroke_color;
  int32_t stroke_rgb = 0;
};

class ColorStateRef : public SharedRef<PdfColorState> {
 public:
  // The space (DeviceGray when none is given and the colour has no values
  // yet), then the values when at least the space's component count is
  // given; the RGB form follows.
  void SetFillColor(PdfColorSpace* space, const float* values, int count);
  void SetStrokeColor(PdfColorSpace* space, const float* values, int count);
  // New values of the present colour.
  void SetFillColorValues(const float* values, int count);
  void SetStrokeColorValues(const float* values, int count);
};

// r | g << 8 | b << 16, or -1 when the colour does not convert.
int32_t PackedRGB(const PdfColor& color);
