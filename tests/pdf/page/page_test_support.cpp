/*
 * Installs the page module ahead of the render module, and keeps a document's bytes, parser and
 * parse result together so that tests can ask afterwards whether opening succeeded.
 */
#include "tests/pdf/page/page_test_support.h"

#include "base/pdf_memory_file_read.h"
#include "pdf/core/module_manager.h"

namespace pagetest {

PageModules::PageModules() {
  ModuleManager::Get()->InitPageModule();
  ModuleManager::Get()->InitRenderModule();
}

kqtest::PdfFileBuilder CatalogBuilder(const std::string& page_tree) {
  kqtest::PdfFileBuilder builder;
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, page_tree);
  return builder;
}

ParsedDocument::ParsedDocument(std::string bytes)
    : bytes_(std::move(bytes)), parser_(new PdfParser()) {
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(bytes_.data()),
                                     static_cast<uint32_t>(bytes_.size()));
  result_ = parser_->StartParseFile(file);
}

// Members are destroyed after this body, so the parser goes before the bytes it was given.
ParsedDocument::~ParsedDocument() { delete parser_; }

}  // namespace pagetest
