// Turning the dictionaries and streams of an object tree into indirect
// objects.
#include "base/basic_array.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/visited_set.h"

namespace {

// One walk: each indirect object is entered once, so resources that refer
// to themselves end; targets of references wait in a list instead of
// deepening the recursion.
class IndirectMaker {
 public:
  IndirectMaker(PdfObjectTable* table, bool streams, bool dictionaries)
      : table_(table), streams_(streams), dictionaries_(dictionaries) {}

  void Run(PdfObject* object) {
    Enter(object);
    while (pending_.GetSize() > 0) {
      const int32_t last = pending_.GetSize() - 1;
      auto* next = static_cast<PdfObject*>(pending_.GetAt(last));
      pending_.SetSize(last);
      Walk(next);
    }
  }

 private:
  // Walks an object unless it is an indirect one walked already.
  void Enter(PdfObject* object) {
    if (!object) return;
    if (object->GetObjNum() != 0 && !visited_.insert(object).second) return;
    Walk(object);
  }

  void MakeIndirect(PdfObject* member) {
    const PdfObjectType type = member->type();
    if ((type == kPdfDictionary && dictionaries_) || (type == kPdfStream && streams_)) {
      table_->AddIndirectObject(member);
    }
  }

  void Walk(PdfObject* object) {
    switch (object->type()) {
      case kPdfArray: {
        PdfArray* array = object->AsArray();
        for (uint32_t i = 0; i < array->GetCount(); ++i) {
          PdfObject* element = array->GetElement(i);
          if (!element) continue;
          MakeIndirect(element);
          Enter(element);
        }
        break;
      }
      case kPdfDictionary: {
        PdfDictionary* dict = object->AsDictionary();
        ByteString key;
        for (int32_t position = dict->GetStartPosition(); position;) {
          PdfObject* value = dict->GetNextElement(position, key);
          if (!value || value->GetObjNum() != 0) continue;
          MakeIndirect(value);
          Enter(value);
        }
        break;
      }
      case kPdfStream:
        Enter(object->AsStream()->GetDict());
        break;
      case kPdfReference: {
        PdfObject* target = object->GetDirect();
        if (target && visited_.insert(target).second) {
          pending_.SetAtGrow(pending_.GetSize(), target);
        }
        break;
      }
      default:
        break;
    }
  }

  PdfObjectTable* table_;
  const bool streams_;
  const bool dictionaries_;
  VisitedSet visited_;
  PtrArray pending_;
};

}  // namespace

void PdfDocument::MakeObjectsIndirect(PdfObject* object, bool streams, bool dictionaries) {
  IndirectMaker(&table_, streams, dictionaries).Run(object);
}
