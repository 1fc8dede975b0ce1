// Separation and DeviceN: tints go through a tint transform into an
// alternate space. Pattern over a base space keeps the base's components.
#pragma once

#include <memory>

#include "pdf/page/color_space.h"
#include "pdf/page/pdf_function.h"

// Shared by Separation and DeviceN: tint transform, then alternate.
class PdfTintColorSpace : public PdfColorSpace {
 public:
  // Value 1 (full tint) in [0, 1].
  void GetDefaultValue(int index, float& value, float& min, float& max) const override;
  bool GetRGB(const float* components, float& r, float& g, float& b) const override;

 protected:
  PdfTintColorSpace(int32_t family, int32_t components) : PdfColorSpace(family, components, false) {}

  // The alternate of element `index` (never the array itself), through the
  // document's cache.
  void LoadAlternate(PdfDocument* document, const PdfArray* array, uint32_t index);
  PdfColorSpace* alternate() const { return alternate_; }
  void SetTintTransform(PdfFunction* function) { transform_.reset(function); }
  bool HasTintTransform() const { return transform_ != nullptr; }
  // Separation "None": nothing paints.
  bool paints_ = true;

 private:
  struct Destroy {
    void operator()(PdfFunction* function) const { delete function; }
  };
  PdfColorSpace* alternate_ = nullptr;  // owned by the cache or stock
  std::unique_ptr<PdfFunction, Destroy> transform_;
};

class PdfSeparationColorSpace : public PdfTintColorSpace {
 public:
  PdfSeparationColorSpace() : PdfTintColorSpace(kFamilySeparation, 1) {}
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;
};

class PdfDeviceNColorSpace : public PdfTintColorSpace {
 public:
  PdfDeviceNColorSpace() : PdfTintColorSpace(kFamilyDeviceN, 0) {}
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;
};

// [/Pattern base]: uncoloured patterns painted in a colour of the base.
class PdfPatternBaseColorSpace : public PdfColorSpace {
 public:
  PdfPatternBaseColorSpace() : PdfColorSpace(kFamilyPattern, 1, false) {}

  // The base's colour of the components; 0.75 grey and false without one.
  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  PdfColorSpace* GetBaseColorSpace() const override { return base_; }
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;

 private:
  PdfColorSpace* base_ = nullptr;  // owned by the cache or stock
};

// The space of `array`'s element `index` through the document's cache; null
// when it is the array itself or does not load.
PdfColorSpace* LoadSubSpace(PdfDocument* document, const PdfArray* array, uint32_t index);
