/*
 * Serves PDF objects from texts kept in a map by object number. Every request parses the text
 * again through ParseText and returns the fresh result, so a later Add affects only later
 * requests. The source keeps ownership of just one parsed object, the ID array, while parsed
 * indirect objects go to whoever asked.
 */
#include "tests/support/object_text_source.h"

#include "base/pdf_memory_file_read.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_syntax_parser.h"

namespace kqtest {
namespace {

PdfObject* ParseText(const std::string& text, PdfObjectTable* table, uint32_t objnum,
                     uint32_t generation, PdfParseContext* context, PdfCryptoHandler* crypto) {
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<uint32_t>(text.size()));
  PdfSyntaxParser parser;
  parser.InitParser(file, 0);
  parser.SetCryptoHandler(crypto);
  PdfObject* object = parser.GetObject(table, objnum, generation, context);
  file->Release();
  return object;
}

}  // namespace

ObjectTextSource::~ObjectTextSource() { PdfObject::Release(id_array_); }

void ObjectTextSource::Add(uint32_t objnum, const std::string& text, uint32_t generation) {
  objects_[objnum] = Entry{text, generation};
}

void ObjectTextSource::SetIDArray(const std::string& text) {
  PdfObject::Release(id_array_);
  PdfObject* object = ParseText(text, nullptr, 0, 0, nullptr, nullptr);
  // Text that parses to something other than an array leaves no ID array set, and the parsed
  // object is released at once.
  id_array_ = object ? object->AsArray() : nullptr;
  if (!id_array_) PdfObject::Release(object);
}

int ObjectTextSource::ParseCount(uint32_t objnum) const {
  const auto found = parse_counts_.find(objnum);
  return found == parse_counts_.end() ? 0 : found->second;
}

PdfObject* ObjectTextSource::ParseIndirectObject(PdfObjectTable* table, uint32_t objnum,
                                                 PdfParseContext* context) {
  // Counted before the lookup, so requests for numbers that were not added or have been deleted
  // count too.
  ++parse_counts_[objnum];
  const auto found = objects_.find(objnum);
  if (found == objects_.end()) return nullptr;
  return ParseText(found->second.text, table, objnum, found->second.generation, context, crypto_);
}

uint32_t ObjectTextSource::GetLastObjNum() {
  // 0 stands for "not set". The map is sorted by number, so after adding objects 3 and 7 its last
  // key gives 7; with no objects the answer is 0.
  if (last_objnum_ != 0 || objects_.empty()) return last_objnum_;
  return objects_.rbegin()->first;
}

bool ObjectTextSource::IsFormStream(uint32_t objnum, bool& is_form) {
  const auto found = objects_.find(objnum);
  // Looks at the stored text without parsing it. An unknown number gives is_form false, and the
  // call still returns true.
  is_form = found != objects_.end() && found->second.text.find("/Form") != std::string::npos;
  return true;
}

bool ObjectTextSource::ReloadObject(PdfStream*) {
  ++reloads_;
  return true;
}

}  // namespace kqtest
