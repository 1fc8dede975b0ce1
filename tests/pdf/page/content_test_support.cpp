/*
 * Sets up a new document with one page, takes path objects and indirect objects for it, and
 * returns the content that the generator writes for that page.
 */
#include "tests/pdf/page/content_test_support.h"

#include "pdf/page/content_generator.h"
#include "tests/pdf/page/image_test_support.h"

namespace pagetest {

GeneratedPage::GeneratedPage(float width, float height) {
  document_.CreateNewDoc();
  page_ = NewPage(&document_, width, height);
}

PdfPathObject* GeneratedPage::AddRect(float left, float bottom, float right, float top) {
  auto* path = new PdfPathObject();
  path->path = RectPath(left, bottom, right, top);
  path->fill_type = kFillNonZero;
  return Add(path);
}

PdfObject* GeneratedPage::AddIndirect(const std::string& text) {
  // release() gives up the owning pointer, so the object outlives this call and the caller can use
  // the returned pointer while the document lives.
  PdfObject* object = pdftest::Parse(text, document_.GetTable()).release();
  document_.GetTable()->AddIndirectObject(object);
  return object;
}

std::string GeneratedPage::Generate() {
  PdfContentGenerator(page_.get()).GenerateContent();
  return PageContent(page_.get());
}

PathRef RectPath(float left, float bottom, float right, float top) {
  PathRef path;
  path.GetModify()->AppendRect(left, bottom, right, top);
  return path;
}

}  // namespace pagetest
