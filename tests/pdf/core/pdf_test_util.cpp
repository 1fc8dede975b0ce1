/*
 * Turns text into PDF objects by parsing it from a memory file, and turns objects back into text
 * or decoded stream bytes, so that tests can compare plain strings. Both ways out end in ToString,
 * which copies the bytes before the local buffer or accessor holding them goes away.
 */
#include "tests/pdf/core/pdf_test_util.h"

#include "base/pdf_memory_file_read.h"
#include "base/text_buf.h"
#include "codec/codec_module_manager.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/object_text.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/core/pdf_syntax_parser.h"

namespace pdftest {

ObjectPtr Parse(const std::string& text, PdfObjectTable* table) {
  auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<uint32_t>(text.size()));
  PdfSyntaxParser parser;
  parser.InitParser(file, 0);
  ObjectPtr object(parser.GetObject(table, 0, 0, nullptr));
  file->Release();
  return object;
}

std::string Text(const PdfObject* object) {
  TextBuf buffer;
  WriteObjectText(buffer, object);
  return ToString(buffer.GetBuffer(), static_cast<uint32_t>(buffer.GetSize()));
}

std::string ToString(const uint8_t* data, uint32_t size) {
  // Null data gives an empty string whatever the size; otherwise the explicit length keeps zero
  // bytes inside the data.
  return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

ModuleScope::ModuleScope(bool with_codecs) {
  ModuleManager::Create();
  if (with_codecs) {
    codecs_ = CodecModuleManager::Create();
    ModuleManager::Get()->SetCodecModuleManager(codecs_);
  }
}

// The module manager goes first, since it was handed the codecs' pointer.
ModuleScope::~ModuleScope() {
  ModuleManager::Destroy();
  CodecModuleManager::Destroy(codecs_);
}

std::string StreamData(const PdfObject* object) {
  const PdfStream* stream = object ? object->AsStream() : nullptr;
  if (!stream) return "(no stream)";
  PdfStreamAccessor accessor;
  accessor.LoadAllData(stream, false, 0, false);
  return ToString(accessor.GetData(), accessor.GetSize());
}

}  // namespace pdftest
