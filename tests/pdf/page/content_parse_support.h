// Pages built from content text for the interpreter tests: a parsed
// one-page document with the given resources and further objects, the
// objects the interpreter made, and a short text for each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/page/content_parser.h"
#include "pdf/page/page.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/fake_font.h"

class PdfPageObject;

namespace pagetest {

// An object of the document: a stream when `stream` is set, with `body` as
// its dictionary and `data` as its data.
struct ExtraObject {
  uint32_t objnum;
  std::string body;
  std::string data{};  // a stream's bytes
  bool stream = false;
};

class InterpretedPage {
 public:
  // A 200 x 100 page; `contents` are its content streams (one or more),
  // `resources` its Resources text.
  InterpretedPage(const std::vector<std::string>& contents, const std::string& resources = "<< >>",
                  const std::vector<ExtraObject>& objects = {});
  explicit InterpretedPage(const std::string& content, const std::string& resources = "<< >>",
                           const std::vector<ExtraObject>& objects = {})
      : InterpretedPage(std::vector<std::string>{content}, resources, objects) {}

  bool opened() const { return page_ != nullptr; }
  PdfDocument* document() { return parsed_->document(); }
  PdfPage* page() { return page_.get(); }
  // Places a fake font for font object `objnum`: every code 500 wide with
  // the box 0 0 500 700, code 32 250 wide.
  kqtest::FakeFont* PlaceFont(uint32_t objnum);
  void Parse(const PdfContentParseOptions& options = {});
  // A new page over the same dictionary, not parsed yet.
  void Reload();
  std::vector<PdfPageObject*> Objects() const;
  std::vector<std::string> Descriptions() const;

 private:
  PageModules modules_;
  std::unique_ptr<ParsedDocument> parsed_;
  std::unique_ptr<PdfPage> page_;
};

// The kind and main values of an object, such as
// "path f2 s1 [0 0 m, 1 1 l] m(10 0 0 10 0 0)", then its colours, clip,
// line width and dash, and marks.
std::string Describe(const PdfPageObject* object);

// A page dictionary's document text with one content stream per entry of
// `contents`, numbered from 4, and the extra objects.
std::string OnePageFile(const std::vector<std::string>& contents, const std::string& resources,
                        const std::vector<ExtraObject>& objects);

}  // namespace pagetest
