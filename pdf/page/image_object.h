// A placed image: its matrix maps the unit square onto the holder.
#pragma once

#include "pdf/page/page_object.h"

class PdfImage;

class PdfImageObject : public PdfPageObject {
 public:
  PdfImageObject() : PdfPageObject(kImageObject) {}
  // Releases the image.
  ~PdfImageObject() override;

  void Transform(const Matrix& matrix) override;
  // The unit square mapped by the matrix.
  void CalcBoundingBox();

  PdfImage* GetImage() const { return image_; }
  // Takes the image, releasing the one held before. The object owns every
  // image but the document cache's image of its stream, which the cache
  // keeps; so an image whose stream became indirect after it was given is
  // still freed here, and its stream stays with the document's table.
  void SetImage(PdfImage* image);

  Matrix matrix;

 private:
  void CopyKindFrom(const PdfPageObject* source) override;
  void ReleaseImage();

  PdfImage* image_ = nullptr;
};
