/*
 * Converts single colours and image rows between the device spaces and RGB, and hands CMYK values
 * over where it can. Each method switches on the family fixed at construction and keeps no other
 * state. Single colours are floats with a nominal range of 0 to 1, image rows are bytes written
 * out in B, G, R order. A setter or getter that returns false has left its outputs untouched.
 */
#include "pdf/page/device_color_space.h"

#include <algorithm>

#include "codec/cmyk_to_rgb.h"

namespace {

int32_t ComponentsOf(int32_t family) {
  switch (family) {
    case kFamilyDeviceGray:
      return 1;
    case kFamilyDeviceRGB:
      return 3;
    default:
      return 4;
  }
}

// NaN counts as 0.
float ClampUnit(float value) {
  // Written as a negation because each comparison with NaN is false; `value <= 0` would let NaN
  // through.
  if (!(value > 0)) return 0;
  return std::min(value, 1.0f);
}

}  // namespace

PdfDeviceColorSpace::PdfDeviceColorSpace(int32_t family)
    : PdfColorSpace(family, ComponentsOf(family), true) {}

bool PdfDeviceColorSpace::GetRGB(const float* components, float& r, float& g, float& b) const {
  switch (GetFamily()) {
    case kFamilyDeviceGray:
      r = g = b = ClampUnit(components[0]);
      return true;
    case kFamilyDeviceRGB:
      r = ClampUnit(components[0]);
      g = ClampUnit(components[1]);
      b = ClampUnit(components[2]);
      return true;
    default:
      CmykToRgbFloat(components[0], components[1], components[2], components[3], &r, &g, &b);
      return true;
  }
}

bool PdfDeviceColorSpace::SetRGB(float* components, float r, float g, float b) const {
  switch (GetFamily()) {
    case kFamilyDeviceGray:
      // Gray takes exact grays and does not mix a colour down to its brightness.
      if (r != g || g != b) return false;
      components[0] = r;
      return true;
    case kFamilyDeviceRGB:
      components[0] = r;
      components[1] = g;
      components[2] = b;
      return true;
    default:
      // Full black generation: k is the common part, c, m, y keep it too.
      components[0] = 1 - r;
      components[1] = 1 - g;
      components[2] = 1 - b;
      // RGB 0.2, 0.4, 0.6 gives c 0.8, m 0.6, y 0.4 and k 0.4.
      components[3] = std::min({components[0], components[1], components[2]});
      return true;
  }
}

void PdfDeviceColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int,
                                             int) const {
  switch (GetFamily()) {
    case kFamilyDeviceGray:
      for (int i = 0; i < pixels; ++i) {
        const uint8_t gray = in[i];
        // `out` must not overlap `in` here: pixel 0 writes bytes 0 to 2, where the grays of pixels
        // 1 and 2 would still be unread.
        out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = gray;
      }
      return;
    case kFamilyDeviceRGB:
      // Works in place too: each pixel is read whole before it is written.
      for (int i = 0; i < pixels; ++i) {
        const uint8_t r = in[3 * i], g = in[3 * i + 1], b = in[3 * i + 2];
        out[3 * i] = b;
        out[3 * i + 1] = g;
        out[3 * i + 2] = r;
      }
      return;
    default:
      CmykRowToBgr(in, pixels, out);
      return;
  }
}

bool PdfDeviceColorSpace::GetCMYK(const float* components, float& c, float& m, float& y,
                                  float& k) const {
  // Other families are refused rather than converted, so a true result means the values are the
  // colour's own components.
  if (GetFamily() != kFamilyDeviceCMYK) return false;
  c = components[0];
  m = components[1];
  y = components[2];
  k = components[3];
  return true;
}

bool PdfDeviceColorSpace::SetCMYK(float* components, float c, float m, float y, float k) const {
  switch (GetFamily()) {
    case kFamilyDeviceCMYK:
      components[0] = c;
      components[1] = m;
      components[2] = y;
      components[3] = k;
      return true;
    case kFamilyDeviceRGB:
      // RGB stores the converted colour, so the four original values cannot be read back from it.
      CmykToRgbFloat(c, m, y, k, &components[0], &components[1], &components[2]);
      return true;
    default:
      return false;
  }
}
