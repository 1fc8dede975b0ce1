// Helpers of the page-model tests: the module manager with the page and
// render modules installed, and documents opened from bytes by the file
// parser.
#pragma once

#include <memory>
#include <string>

#include "pdf/core/pdf_parser.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/pdf_file_builder.h"

class PdfDocument;

namespace pagetest {

// The module manager with codecs, page and render modules, for the scope.
class PageModules {
 public:
  PageModules();
  PageModules(const PageModules&) = delete;
  PageModules& operator=(const PageModules&) = delete;

 private:
  pdftest::ModuleScope modules_;
};

// A builder whose trailer names the catalog 1 as Root, holding the catalog
// and the page tree 2 of `page_tree` (its dictionary's text).
kqtest::PdfFileBuilder CatalogBuilder(
    const std::string& page_tree = "<< /Type /Pages /Kids [] /Count 0 >>");

// A document parsed from bytes held for its whole life.
class ParsedDocument {
 public:
  explicit ParsedDocument(std::string bytes);
  ~ParsedDocument();
  ParsedDocument(const ParsedDocument&) = delete;
  ParsedDocument& operator=(const ParsedDocument&) = delete;

  bool opened() const { return result_ == 0; }
  PdfParser& parser() { return *parser_; }
  PdfDocument* document() { return parser_->GetDocument(); }

 private:
  std::string bytes_;
  PdfParser* parser_;
  int result_;
};

}  // namespace pagetest
