// The CIE-based spaces without a profile: CalGray, CalRGB and Lab.
#pragma once

#include "pdf/page/color_space.h"

// Gray passes through as r = g = b; its calibration does not enter.
class PdfCalGrayColorSpace : public PdfColorSpace {
 public:
  PdfCalGrayColorSpace() : PdfColorSpace(kFamilyCalGray, 1, false) {}

  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  bool SetRGB(float* components, float r, float g, float b) const override;
  void TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int image_width,
                          int image_height) const override;
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;

 private:
  float white_point_[3] = {};
  float black_point_[3] = {};
  float gamma_ = 1;
};

// Gamma and Matrix to XYZ, then to sRGB.
class PdfCalRGBColorSpace : public PdfColorSpace {
 public:
  PdfCalRGBColorSpace() : PdfColorSpace(kFamilyCalRGB, 3, false) {}

  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  bool SetRGB(float* components, float r, float g, float b) const override;
  void TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int image_width,
                          int image_height) const override;
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;

 private:
  float white_point_[3] = {};
  float black_point_[3] = {};
  float gamma_[3] = {1, 1, 1};
  float matrix_[9] = {};
  bool has_gamma_ = false;
  bool has_matrix_ = false;
};

// L*a*b* to XYZ (D50-like white built into the formula), then to sRGB.
class PdfLabColorSpace : public PdfColorSpace {
 public:
  PdfLabColorSpace() : PdfColorSpace(kFamilyLab, 3, false) {}

  void GetDefaultValue(int index, float& value, float& min, float& max) const override;
  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  void TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int image_width,
                          int image_height) const override;
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;

 private:
  float white_point_[3] = {};
  float black_point_[3] = {};
  float range_[4] = {-100, 100, -100, 100};
};
