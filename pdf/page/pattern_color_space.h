// The Pattern space without a base: a pattern colour has no components of
// its own and shows as a middle grey where a single colour is needed.
#pragma once

#include "pdf/page/color_space.h"

class PdfPatternColorSpace : public PdfColorSpace {
 public:
  PdfPatternColorSpace() : PdfColorSpace(kFamilyPattern, 1, true) {}

  // 0.75 grey, and false: a pattern is no single colour.
  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
};
