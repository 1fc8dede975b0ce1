// ICCBased: converts through the document's ICC profile record, or through
// its alternate space when the profile gives no transform.
#pragma once

#include <mutex>
#include <vector>

#include "pdf/page/color_space.h"

class IccProfile;

class PdfIccColorSpace : public PdfColorSpace {
 public:
  // Pixel components are quantised to this many levels for the image cache.
  static constexpr int kCacheLevels = 52;

  PdfIccColorSpace() : PdfColorSpace(kFamilyICCBased, 0, false) {}

  void GetDefaultValue(int index, float& value, float& min, float& max) const override;
  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  void TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int image_width,
                          int image_height) const override;
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;
  bool GetCMYK(const float* components, float& c, float& m, float& y, float& k) const override;

 private:
  // kCacheLevels^N colours as B, G, R, built on first use.
  const uint8_t* ColorCache() const;
  // Lab profiles take numbers, not bytes: their rows go colour by colour,
  // each byte spread over the component's Range.
  bool TakesLab() const;
  void TranslateLabLine(uint8_t* out, const uint8_t* in, int pixels) const;

  std::vector<float, ManagedAllocator<float>> range_;
  IccProfile* profile_ = nullptr;      // owned by the document's cache
  PdfColorSpace* alternate_ = nullptr;  // owned by the cache or stock
  mutable std::once_flag cache_once_;
  mutable std::vector<uint8_t, ManagedAllocator<uint8_t>> cache_;
};
