#include "tests/pdf/page/page_test_support.h"

#include "base/pdf_memory_file_read.h"
#include "pdf/core/module_manager.h"

namespace pagetest {

PageModules::PageModules() {
  ModuleManager::Get()->InitPageModule();
  ModuleManager::Get()->InitRenderModule();
}

ParsedDocument::ParsedDocument(std::string bytes)
    : bytes_(std::move(bytes)), parser_(new PdfParser()) {
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(bytes_.data()),
                                     static_cast<uint32_t>(bytes_.size()));
  result_ = parser_->StartParseFile(file);
}

ParsedDocument::~ParsedDocument() { delete parser_; }

}  // namespace pagetest
