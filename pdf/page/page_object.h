// A content element of a page or form: text, a painted path, an image, a
// shading fill or a placed form. Every object carries its shared state
// blocks, a bounding box in the holder's space and its content marks.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/memory_manager.h"
#include "pdf/page/content_marks.h"
#include "pdf/page/graphic_states.h"

enum PdfPageObjectKind : int32_t {
  kTextObject = 1,
  kPathObject = 2,
  kImageObject = 3,
  kShadingObject = 4,
  kFormObject = 5,
};

class PdfPageObject : public ManagedObject {
 public:
  // A new empty object of kind 1 to 5; null for any other kind.
  static PdfPageObject* Create(int32_t kind);
  // A new object of the source's kind holding the source's values and
  // sharing its state blocks (content marks are not copied).
  static PdfPageObject* Clone(const PdfPageObject* source);

  PdfPageObject(const PdfPageObject&) = delete;
  PdfPageObject& operator=(const PdfPageObject&) = delete;
  // Releases the content marks, then the state blocks.
  virtual ~PdfPageObject() = default;

  int32_t GetKind() const { return kind_; }
  // Maps the object by `matrix` and recomputes its box.
  virtual void Transform(const Matrix& matrix) = 0;
  // The values of `source` when it has the same kind; else nothing.
  void CopyFrom(const PdfPageObject* source);

  // The box covering the object, mapped by `matrix` when given.
  IntRect GetBBox(const Matrix* matrix) const;
  FloatRect GetBoxRect() const { return FloatRect(left_, right_, bottom_, top_); }
  void SetBoxRect(const FloatRect& rect);

  PdfGraphicStates states;
  ContentMarkRef content_marks;

 protected:
  explicit PdfPageObject(int32_t kind) : kind_(kind) {}
  // Copies the kind's own fields from an object of the same kind.
  virtual void CopyKindFrom(const PdfPageObject* source) = 0;

 private:
  int32_t kind_;
  // Left, right, top, bottom, in the holder's space (y up).
  float left_ = 0;
  float right_ = 0;
  float top_ = 0;
  float bottom_ = 0;
};
