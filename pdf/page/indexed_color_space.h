// Indexed: a component is an index into a table of base-space colours.
#pragma once

#include <vector>

#include "base/byte_string.h"
#include "pdf/page/color_space.h"

class PdfIndexedColorSpace : public PdfColorSpace {
 public:
  PdfIndexedColorSpace() : PdfColorSpace(kFamilyIndexed, 1, false) {}

  bool GetRGB(const float* components, float& r, float& g, float& b) const override;
  PdfColorSpace* GetBaseColorSpace() const override { return base_; }
  bool LoadFromArray(PdfDocument* document, const PdfArray* array) override;

 private:
  PdfColorSpace* base_ = nullptr;  // owned by the document's cache or stock
  int base_components_ = 0;
  // Per base component its minimum and its extent (maximum - minimum).
  std::vector<float, ManagedAllocator<float>> base_min_;
  std::vector<float, ManagedAllocator<float>> base_extent_;
  int32_t hival_ = 0;
  ByteString lookup_;
};
