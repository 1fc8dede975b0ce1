// The content streams of pages: where new content goes, and which streams
// pages share.
#include <functional>
#include <memory>
#include <unordered_set>

#include "base/memory_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"

namespace {

using NumberSet = std::unordered_set<uint32_t, std::hash<uint32_t>, std::equal_to<uint32_t>,
                                     ManagedAllocator<uint32_t>>;

// The object number an element names: a reference's target, else its own.
uint32_t NumberOf(const PdfObject* object) {
  if (!object) return 0;
  const PdfReference* reference = object->AsReference();
  return reference ? reference->GetRefObjNum() : object->GetObjNum();
}

// The numbers of the content streams of every page but `page`, gathered in
// one walk over the pages, so that testing many streams stays linear.
NumberSet ContentsOfOtherPages(PdfDocument& doc, const PdfDictionary* page) {
  NumberSet numbers;
  PageTreeWork& work = PdfDocument::ThreadPageTreeWork();
  for (int i = 0; i < doc.GetPageCount(); ++i) {
    ++work.nodes_visited;
    const PdfDictionary* other = doc.GetPage(i);
    if (!other || other == page) continue;
    const PdfObject* contents = other->GetElementValue("Contents");
    if (!contents) continue;
    if (const PdfArray* array = contents->AsArray()) {
      for (uint32_t j = 0; j < array->GetCount(); ++j) {
        numbers.insert(NumberOf(array->GetElement(j)));
      }
    } else {
      numbers.insert(contents->GetObjNum());
    }
  }
  // A direct object has one container: it is never shared.
  numbers.erase(0);
  return numbers;
}

}  // namespace

bool PdfDocument::IsContentShared(uint32_t objnum, const PdfDictionary* page) {
  return objnum != 0 && ContentsOfOtherPages(*this, page).count(objnum) > 0;
}

PdfStream* PdfDocument::NewPageContents(PdfDictionary* page) {
  std::unique_ptr<PdfDictionary, PdfObjectRelease> dict(new PdfDictionary());
  auto* stream = dict ? new PdfStream(nullptr, 0, dict.get()) : nullptr;
  if (!stream) return nullptr;
  dict.release();
  const uint32_t objnum = table_.AddIndirectObject(stream);
  if (!page->SetAtReference("Contents", &table_, objnum)) {
    table_.DeleteIndirectObject(objnum);
    return nullptr;
  }
  return stream;
}

PdfStream* PdfDocument::SetPageContents(PdfDictionary* page) {
  const PdfObject* contents = page->GetElementValue("Contents");
  // A page without content streams of its own (a new page) gets a new one
  // without a look at the other pages: adding pages one by one stays linear.
  if (!contents || (!contents->AsStream() && !contents->AsArray())) return NewPageContents(page);
  const NumberSet shared = ContentsOfOtherPages(*this, page);
  PdfStream* candidate = contents->AsStream();
  if (const PdfArray* array = contents->AsArray()) {
    // An empty array counts as no Contents.
    candidate = array->GetStream(0u);
    if (candidate) {
      // The later streams' content moves into the first: they are emptied
      // unless another page shows them too.
      for (uint32_t i = 1; i < array->GetCount(); ++i) {
        PdfStream* stream = array->GetStream(i);
        if (stream && stream != candidate && !shared.count(stream->GetObjNum())) {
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
  if (!candidate || shared.count(candidate->GetObjNum())) return NewPageContents(page);
  return candidate;
}
