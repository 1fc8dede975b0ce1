/*
 * Keeps a placed form's matrix and bounding box in step: a transform changes only the matrix, and
 * the box is then rebuilt from the boxes of the form's objects.
 */
#include "pdf/page/form_object.h"

#include "pdf/page/form.h"

PdfFormObject::~PdfFormObject() { delete form; }

void PdfFormObject::Transform(const Matrix& by) {
  matrix.Concat(by);
  CalcBoundingBox();
}

void PdfFormObject::CalcBoundingBox() {
  FloatRect box;
  bool has_box = false;
  if (form) {
    for (PtrList::Node* node = form->GetObjectList().GetHeadPosition(); node; node = node->next) {
      const FloatRect object_box = static_cast<PdfPageObject*>(node->data)->GetBoxRect();
      if (has_box) {
        box.Union(object_box);
      } else {
        // The first box replaces the zero box, which would otherwise stretch the union to the
        // origin.
        box = object_box;
        has_box = true;
      }
    }
  }
  matrix.TransformRect(box);
  SetBoxRect(box);
}

void PdfFormObject::CopyKindFrom(const PdfPageObject* source) {
  const auto* other = static_cast<const PdfFormObject*>(source);
  delete form;
  form = other->form ? other->form->Clone() : nullptr;
  matrix = other->matrix;
}
