// A document with one page to fill with page objects and generate, for the
// content-generation tests.
#pragma once

#include <memory>
#include <string>

#include "pdf/core/pdf_document.h"
#include "pdf/page/page.h"
#include "pdf/page/path_object.h"
#include "tests/pdf/page/page_test_support.h"

class PdfObject;

namespace pagetest {

class GeneratedPage {
 public:
  GeneratedPage(float width = 612, float height = 792);

  PdfDocument* document() { return &document_; }
  PdfPage* page() { return page_.get(); }
  // Appends the object to the page, which owns it.
  template <typename Object>
  Object* Add(Object* object) {
    page_->InsertObject(page_->GetObjectList().GetTailPosition(), object);
    return object;
  }
  // A filled rectangle, in the holder's space.
  PdfPathObject* AddRect(float left, float bottom, float right, float top);
  // An object of the document from its text, made indirect.
  PdfObject* AddIndirect(const std::string& text);
  // Runs a generator on the page; the page's content.
  std::string Generate();

 private:
  PageModules modules_;
  PdfDocument document_;
  std::unique_ptr<PdfPage> page_;
};

// A path of one rectangle.
PathRef RectPath(float left, float bottom, float right, float top);

}  // namespace pagetest
