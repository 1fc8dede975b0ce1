// Helpers of the PDF core tests: objects from text and back, owning
// pointers, and a module manager for one test.
#pragma once

#include <memory>
#include <string>

#include "pdf/core/pdf_object.h"

struct CodecModuleManager;
class PdfObjectTable;

namespace pdftest {

struct ReleaseObject {
  void operator()(PdfObject* object) const { PdfObject::Release(object); }
};
using ObjectPtr = std::unique_ptr<PdfObject, ReleaseObject>;

// The object that `text` starts with (references point into `table`).
ObjectPtr Parse(const std::string& text, PdfObjectTable* table = nullptr);

// The object's text as WriteObjectText gives it.
std::string Text(const PdfObject* object);

std::string ToString(const uint8_t* data, uint32_t size);

// The data of a stream, decoded; "(no stream)" for anything else.
std::string StreamData(const PdfObject* object);

// The global module manager, with a codec module manager, for the life of
// the scope; both are destroyed at its end.
class ModuleScope {
 public:
  explicit ModuleScope(bool with_codecs = true);
  ~ModuleScope();
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  CodecModuleManager* codecs_ = nullptr;
};

}  // namespace pdftest
