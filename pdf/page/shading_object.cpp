/*
 * Keeps a shading's matrix, clip path and box in step when the object is transformed, and copies
 * the shading and matrix from another shading object.
 */
#include "pdf/page/shading_object.h"

void PdfShadingObject::Transform(const Matrix& by) {
  if (!states.clip_path.IsNull()) states.clip_path.Transform(by);
  matrix.Concat(by);
  if (states.clip_path.IsNull()) {
    FloatRect box = GetBoxRect();
    by.TransformRect(box);
    SetBoxRect(box);
  } else {
    CalcBoundingBox();
  }
}

void PdfShadingObject::CalcBoundingBox() {
  if (const PdfClipPath* clip = states.clip_path.GetObject()) SetBoxRect(clip->GetBoundingBox());
}

void PdfShadingObject::CopyKindFrom(const PdfPageObject* source) {
  // The cast is unchecked, so the source must itself be a PdfShadingObject.
  const auto* other = static_cast<const PdfShadingObject*>(source);
  shading = other->shading;
  matrix = other->matrix;
}
