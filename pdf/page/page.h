// A page of a document: its box, size and rotation, its resources and its
// page objects.
#pragma once

#include "base/basic_array.h"
#include "pdf/page/object_holder.h"
#include "platform/core/critical_section.h"

class PageRenderCache;

class PdfPage : public PdfPageObjectHolder {
 public:
  // A page without objects, which deletes the objects it is given.
  PdfPage();
  // Hands a render cache back to the render module.
  ~PdfPage() override;

  // Reads the page's resources, box, rotation and group from `page_dict`;
  // with `with_render_cache` the render module makes the page its cache.
  void Load(PdfDocument* document, PdfDictionary* page_dict, bool with_render_cache);

  float GetPageWidth() const { return page_width_; }
  float GetPageHeight() const { return page_height_; }
  // Maps the box, rotated, onto a page space whose origin is 0, 0.
  const Matrix& GetPageMatrix() const { return page_matrix_; }
  PageRenderCache* GetRenderCache() const { return render_cache_; }
  // For the users of one page; no operation here takes it.
  CRITICAL_SECTION* GetLock() { return &lock_; }

 private:
  // The CropBox, else the MediaBox, cut to the MediaBox; 612 x 792 when
  // neither is a box.
  void LoadBox();

  BasicArray records_{16};
  CRITICAL_SECTION lock_;
  float page_width_ = 0;
  float page_height_ = 0;
  Matrix page_matrix_;
  PageRenderCache* render_cache_ = nullptr;
};
