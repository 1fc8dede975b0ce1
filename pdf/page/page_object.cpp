/*
 * Makes and copies page objects without the caller knowing their class. Clone picks the class
 * through Create and fills the new object with CopyFrom, which leaves the kind's own fields to the
 * virtual CopyKindFrom and copies the states and box itself.
 */
#include "pdf/page/page_object.h"

#include "pdf/page/form_object.h"
#include "pdf/page/image_object.h"
#include "pdf/page/path_object.h"
#include "pdf/page/shading_object.h"
#include "pdf/page/text_object.h"

PdfPageObject* PdfPageObject::Create(int32_t kind) {
  switch (kind) {
    case kTextObject:
      return new PdfTextObject();
    case kPathObject:
      return new PdfPathObject();
    case kImageObject:
      return new PdfImageObject();
    case kShadingObject:
      return new PdfShadingObject();
    case kFormObject:
      return new PdfFormObject();
    default:
      return nullptr;
  }
}

PdfPageObject* PdfPageObject::Clone(const PdfPageObject* source) {
  PdfPageObject* clone = Create(source->GetKind());
  if (clone) clone->CopyFrom(source);
  return clone;
}

void PdfPageObject::CopyFrom(const PdfPageObject* source) {
  // This check is what makes the downcasts in the CopyKindFrom overrides valid.
  if (source->GetKind() != kind_) return;
  CopyKindFrom(source);
  states.Copy(source->states);
  left_ = source->left_;
  right_ = source->right_;
  top_ = source->top_;
  bottom_ = source->bottom_;
}

IntRect PdfPageObject::GetBBox(const Matrix* matrix) const {
  FloatRect rect = GetBoxRect();
  if (matrix) matrix->TransformRect(rect);
  return rect.GetOuterRect();
}

void PdfPageObject::SetBoxRect(const FloatRect& rect) {
  // The fields are assigned by name because their order, top before bottom, differs from that of
  // the FloatRect constructor.
  left_ = rect.left;
  right_ = rect.right;
  top_ = rect.top;
  bottom_ = rect.bottom;
}
