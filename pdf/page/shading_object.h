// A shading fill (the sh operator): bounded by its clip path, else by the
// box it was given.
#pragma once

#include <cstdint>

#include "pdf/page/page_object.h"

class PdfShadingPattern;

class PdfShadingObject : public PdfPageObject {
 public:
  PdfShadingObject() : PdfPageObject(kShadingObject) {}

  // With a clip, the clip is mapped and bounds the object; without one the
  // box is mapped.
  void Transform(const Matrix& matrix) override;
  // The clip's box; without a clip the box stays as it is.
  void CalcBoundingBox();

  PdfShadingPattern* shading = nullptr;  // not owned
  Matrix matrix;

 private:
  void CopyKindFrom(const PdfPageObject* source) override;
};
