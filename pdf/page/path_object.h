// A painted path: a shared path filled by a rule and/or stroked, placed by
// its own matrix.
#pragma once

#include <cstdint>

#include "pdf/page/page_object.h"

enum PdfFillType : int32_t { kNoFill = 0, kFillEvenOdd = 1, kFillNonZero = 2 };

class PdfPathObject : public PdfPageObject {
 public:
  PdfPathObject() : PdfPageObject(kPathObject) {}

  void Transform(const Matrix& matrix) override;
  // The points' box (the stroked box when stroked with a width), mapped by
  // the matrix; without a path the box stays as it is.
  void CalcBoundingBox();

  PathRef path;
  int32_t fill_type = kNoFill;
  int32_t stroke = 0;
  Matrix matrix;

 private:
  void CopyKindFrom(const PdfPageObject* source) override;
};
