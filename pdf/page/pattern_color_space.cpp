/*
 * Answers every colour request with the same grey without reading the components, so a null
 * pointer will do.
 */
#include "pdf/page/pattern_color_space.h"

bool PdfPatternColorSpace::GetRGB(const float*, float& r, float& g, float& b) const {
  r = g = b = 0.75f;
  return false;
}
