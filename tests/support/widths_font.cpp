/*
 * Builds a font from its dictionary's metrics and puts such fonts into a document's resource
 * cache. The constructor copies widths, ascent and descent once, and every width or box is then
 * answered from those copies through WidthOf. PlaceForDocument walks the object table and adds one
 * font for each dictionary that qualifies.
 */
#include "tests/support/widths_font.h"

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/doc_resource_cache.h"

namespace kqtest {

WidthsFont::WidthsFont(PdfDocument* document, PdfDictionary* font_dict) : PdfFont(kType1) {
  SetFontDict(document, font_dict);
  first_char_ = font_dict->GetInteger("FirstChar");
  if (const PdfArray* widths = font_dict->GetArray("Widths")) {
    for (uint32_t i = 0; i < widths->GetCount(); ++i) {
      // The cast drops a fraction: 277.8 is kept as 277.
      widths_.push_back(static_cast<int32_t>(widths->GetNumber(i)));
    }
  }
  if (const PdfDictionary* descriptor = font_dict->GetDict("FontDescriptor")) {
    missing_width_ = descriptor->GetInteger("MissingWidth");
    if (descriptor->KeyExist("Ascent")) ascent_ = descriptor->GetInteger("Ascent");
    if (descriptor->KeyExist("Descent")) descent_ = descriptor->GetInteger("Descent");
  }
}

int32_t WidthsFont::AppendChar(char* buffer, uint32_t code) const {
  buffer[0] = static_cast<char>(code);
  return 1;
}

void WidthsFont::GetCharBBox(uint32_t code, IntRect& box, int32_t level) {
  box = IntRect(0, ascent_, WidthOf(code), descent_);
}

int32_t WidthsFont::WidthOf(uint32_t code) const {
  // Signed 64-bit arithmetic keeps a code below FirstChar negative instead of wrapping. With
  // FirstChar 32 and three widths, code 33 takes entry 1, while 31 and 35 get the missing width.
  const int64_t index = int64_t{code} - first_char_;
  if (index < 0 || index >= static_cast<int64_t>(widths_.size())) return missing_width_;
  return widths_[index];
}

void WidthsFont::PlaceForDocument(PdfDocument* document) {
  DocResourceCache* cache = DocResourceCache::Of(document);
  PdfObjectTable* table = document->GetTable();
  const uint32_t last = table->GetLastObjNum();
  // Number 0 never names a usable object in a PDF, so the walk starts at 1. Without a cache the
  // loop does not run.
  for (uint32_t objnum = 1; cache && objnum <= last; ++objnum) {
    PdfObject* object = table->GetIndirectObject(objnum);
    PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
    if (!dict || dict->GetString("Type") != "Font" || !dict->KeyExist("Widths")) continue;
    cache->AddFont(dict, new WidthsFont(document, dict));
  }
}

}  // namespace kqtest
