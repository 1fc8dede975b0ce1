// A placed image: its matrix maps the unit square onto the holder.
#pragma once

#include "pdf/page/page_object.h"

class PdfImageObject : public PdfPageObject {
 public:
  PdfImageObject() : PdfPageObject(kImageObject) {}

  void Transform(const Matrix& matrix) override;
  // The unit square mapped by the matrix.
  void CalcBoundingBox();

  Matrix matrix;

 private:
  void CopyKindFrom(const PdfPageObject* source) override;
};
