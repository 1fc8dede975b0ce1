// DeviceGray, DeviceRGB and DeviceCMYK: the stock spaces of the page module.
// CMYK converts through the codec layer's fixed CMYK table.
#pragma once

#include "pdf/page/color_space.h"

class PdfDeviceColorSpace : public PdfColorSpace {
 public:
  // `family` is kFamilyDeviceGray, kFamilyDeviceRGB or kFamilyDeviceCMYK.
  explicit PdfDeviceColorSpace(int32_t family);

  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  bool SetRGB(float* components, float r, float g, float b) const override;
  void TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int image_width,
                          int image_height) const override;
  bool GetCMYK(const float* components, float& c, float& m, float& y, float& k) const override;
  bool SetCMYK(float* components, float c, float m, float y, float k) const override;
};
