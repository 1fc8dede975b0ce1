// Copying objects of another document into a table.
#include "base/basic_array.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_objects.h"

using kq::CriticalSectionGuard;

namespace {

// The pointer map is used as a number map: object numbers are stored as pointer values, which must
// never be dereferenced.
void* NumberKey(uint32_t objnum) { return reinterpret_cast<void*>(uintptr_t{objnum}); }

// Calls `visit` for every reference in a direct object tree.
template <typename Visit>
void ForEachReference(PdfObject* object, Visit& visit) {
  if (!object) return;
  switch (object->type()) {
    case kPdfReference:
      visit(object->AsReference());
      break;
    case kPdfArray: {
      PdfArray* array = object->AsArray();
      for (uint32_t i = 0; i < array->GetCount(); ++i) ForEachReference(array->GetElement(i), visit);
      break;
    }
    case kPdfDictionary: {
      ByteString key;
      const PdfDictionary* dict = object->AsDictionary();
      for (int32_t position = dict->GetStartPosition(); position;) {
        ForEachReference(dict->GetNextElement(position, key), visit);
      }
      break;
    }
    case kPdfStream:
      // A stream's references can only stand in its dictionary; its data is plain bytes.
      ForEachReference(object->AsStream()->GetDict(), visit);
      break;
    default:
      break;
  }
}

}  // namespace

PdfObject* PdfObjectTable::AddClone(const PdfObject* source, uint32_t source_objnum,
                                    PtrToPtrMap& number_map) {
  PdfObject* copy = source->Clone(false);
  if (!copy) return nullptr;
  const uint32_t objnum = AddIndirectObject(copy);
  // A direct source has number 0 and no reference can name it, so it gets no entry.
  if (source_objnum != 0) number_map[NumberKey(source_objnum)] = NumberKey(objnum);
  return copy;
}

// Clones the object, then follows the references in each clone, cloning targets not yet in the map
// and renumbering. If object 12 refers to 15 and the copies become 40 and 41, the reference in 40
// ends as 41. Imports that pass the same map share the copied targets.
PdfObject* PdfObjectTable::ImportObject(const PdfObject* object, PtrToPtrMap& number_map) {
  if (!object) return nullptr;
  CriticalSectionGuard guard(&lock_);
  uint32_t source_objnum = object->GetObjNum();
  if (const PdfReference* reference = object->AsReference()) {
    // The copy is recorded under the referenced number, so a reference back to it finds this copy.
    source_objnum = reference->GetRefObjNum();
    object = reference->GetDirect();
    if (!object) return nullptr;
  }
  // The map is not consulted for the top object: importing it again makes a new copy and redirects
  // its entry.
  PdfObject* result = AddClone(object, source_objnum, number_map);
  if (!result) return nullptr;

  // Copies whose references still point into the other document. Each is
  // recorded in the map before it is walked, so cycles end.
  PtrArray pending;
  pending.SetAtGrow(0, result);
  while (pending.GetSize() > 0) {
    const int32_t last = pending.GetSize() - 1;
    auto* copy = static_cast<PdfObject*>(pending.GetAt(last));
    // The entry is removed before the walk, because the walk appends new copies to the same list.
    pending.SetSize(last);
    auto renumber = [&](PdfReference* reference) {
      void* mapped = nullptr;
      if (!number_map.Lookup(NumberKey(reference->GetRefObjNum()), mapped)) {
        // The target must be fetched before SetRef, which turns the reference towards this table.
        const PdfObject* target = reference->GetDirect();
        PdfObject* target_copy =
            target ? AddClone(target, reference->GetRefObjNum(), number_map) : nullptr;
        if (target_copy) pending.SetAtGrow(pending.GetSize(), target_copy);
        // A target that cannot be loaded becomes number 0, which reads as null.
        mapped = NumberKey(target_copy ? target_copy->GetObjNum() : 0);
      }
      reference->SetRef(this, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapped)));
    };
    ForEachReference(copy, renumber);
  }
  return result;
}
