// A placed form XObject, with its own copy of the form's objects.
#pragma once

#include "pdf/page/page_object.h"

class PdfForm;

class PdfFormObject : public PdfPageObject {
 public:
  PdfFormObject() : PdfPageObject(kFormObject) {}
  ~PdfFormObject() override;

  void Transform(const Matrix& matrix) override;
  // The union of the form's object boxes mapped by the matrix; a form
  // without objects gives the zero box mapped.
  void CalcBoundingBox();

  PdfForm* form = nullptr;  // owned
  Matrix matrix;

 private:
  void CopyKindFrom(const PdfPageObject* source) override;
};
