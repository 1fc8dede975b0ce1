// The content streams of pages: where new content goes, and which streams
// pages share.
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"

namespace {

// The object number an element names: a reference's target, else its own.
uint32_t NumberOf(const PdfObject* object) {
  if (!object) return 0;
  const PdfReference* reference = object->AsReference();
  return reference ? reference->GetRefObjNum() : object->GetObjNum();
}

}  // namespace

bool PdfDocument::IsContentShared(uint32_t objnum, const PdfDictionary* page) {
  // A direct object has one container: it is never shared.
  if (objnum == 0) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    const PdfDictionary* other = GetPage(i);
    if (!other || other == page) continue;
    const PdfObject* contents = other->GetElementValue("Contents");
    if (!contents) continue;
    if (const PdfArray* array = contents->AsArray()) {
      for (uint32_t j = 0; j < array->GetCount(); ++j) {
        if (NumberOf(array->GetElement(j)) == objnum) return true;
      }
    } else if (contents->GetObjNum() == objnum) {
      return true;
    }
  }
  return false;
}

PdfStream* PdfDocument::NewPageContents(PdfDictionary* page) {
  auto* stream = new PdfStream(nullptr, 0, new PdfDictionary());
  if (!stream) return nullptr;
  page->SetAtReference("Contents", &table_, table_.AddIndirectObject(stream));
  return stream;
}

PdfStream* PdfDocument::SetPageContents(PdfDictionary* page) {
  const PdfObject* contents = page->GetElementValue("Contents");
  PdfStream* candidate = contents ? contents->AsStream() : nullptr;
  if (const PdfArray* array = contents ? contents->AsArray() : nullptr) {
    // An empty array counts as no Contents.
    candidate = array->GetStream(0u);
    if (candidate) {
      // The later streams' content moves into the first: they are emptied
      // unless another page shows them too.
      for (uint32_t i = 1; i < array->GetCount(); ++i) {
        PdfStream* stream = array->GetStream(i);
        if (stream && stream != candidate && !IsContentShared(stream->GetObjNum(), page)) {
          stream->SetData(nullptr, 0, false, false);
        }
      }
      // Replacing Contents releases the array; a direct first stream must
      // outlive it.
      if (candidate->GetObjNum() == 0) {
        candidate->SetContainer(nullptr);
        table_.AddIndirectObject(candidate);
      }
      page->SetAtReference("Contents", &table_, candidate->GetObjNum());
    }
  }
  if (!candidate || IsContentShared(candidate->GetObjNum(), page)) return NewPageContents(page);
  return candidate;
}
