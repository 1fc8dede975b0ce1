/*
 * Moves an image by concatenating a matrix onto its own, then refreshing the box that depends on
 * it.
 */
#include "pdf/page/image_object.h"

void PdfImageObject::Transform(const Matrix& by) {
  matrix.Concat(by);
  CalcBoundingBox();
}

void PdfImageObject::CalcBoundingBox() {
  // The arguments are left, right, bottom, top: the unit square.
  FloatRect box(0, 1, 0, 1);
  matrix.TransformRect(box);
  SetBoxRect(box);
}

void PdfImageObject::CopyKindFrom(const PdfPageObject* source) {
  matrix = static_cast<const PdfImageObject*>(source)->matrix;
}
