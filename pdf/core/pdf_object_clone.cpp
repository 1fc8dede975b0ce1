// Deep copies of object trees.
#include <memory>

#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"

namespace {

// Null stands both for a null source and for a failed copy, so callers must look at the source to
// tell them apart.
PdfObject* CloneDirect(const PdfObject* object);

using Copy = std::unique_ptr<PdfObject, PdfObjectRelease>;

// A copy short of a member that could not be allocated is no copy: each of
// these gives null then.
PdfObject* CloneArray(const PdfArray* array) {
  // The class's operator new is noexcept, so a failed allocation yields null here instead of
  // throwing.
  Copy copy(new PdfArray());
  if (!copy) return nullptr;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    const PdfObject* element = array->GetElement(i);
    PdfObject* element_copy = CloneDirect(element);
    // A null element is carried over as null; only a missing copy of a real element is a failure.
    // Returning then frees the partial array with the members added so far.
    if (element && !element_copy) return nullptr;
    copy->AsArray()->Add(element_copy);
  }
  return copy.release();
}

PdfDictionary* CloneDictionary(const PdfDictionary* dict) {
  std::unique_ptr<PdfDictionary, PdfObjectRelease> copy(new PdfDictionary());
  if (!copy) return nullptr;
  ByteString key;
  for (int32_t position = dict->GetStartPosition(); position;) {
    const PdfObject* value = dict->GetNextElement(position, key);
    PdfObject* value_copy = CloneDirect(value);
    if (value && !value_copy) return nullptr;
    // Entries go in by the order of the walk, which lets IdenticalDictionaries pair a copy with
    // its source without looking up keys.
    copy->AddValue(key, value_copy);
  }
  return copy.release();
}

PdfObject* CloneStream(const PdfStream* stream) {
  PdfStreamAccessor data;
  data.LoadAllData(stream, true, 0, false);
  const uint32_t size = data.GetSize();
  uint8_t* bytes = data.DetachData();
  PdfDictionary* dict = stream->GetDict() ? CloneDictionary(stream->GetDict()) : nullptr;
  // A source without a dictionary gives a stream without one, but a dictionary that failed to copy
  // gives no stream. Missing data is stored with size 0.
  auto* copy = stream->GetDict() && !dict ? nullptr : new PdfStream(bytes, bytes ? size : 0, dict);
  if (!copy) {
    // No stream took over the buffer and the dictionary, so both are freed here; Release accepts
    // the null dictionary.
    MemFree(bytes);
    PdfObject::Release(dict);
  }
  return copy;
}

// A copy in which references stay references.
PdfObject* CloneDirect(const PdfObject* object) {
  if (!object) return nullptr;
  switch (object->type()) {
    case kPdfBoolean:
      return new PdfBoolean(object->AsBoolean()->GetValue());
    case kPdfNumber:
      return new PdfNumber(object->AsNumber()->IsInteger(), object->AsNumber()->GetValue());
    case kPdfString:
      return new PdfString(object->AsString()->GetValue());
    case kPdfName:
      return new PdfName(object->AsName()->GetValue());
    case kPdfArray:
      return CloneArray(object->AsArray());
    case kPdfDictionary:
      return CloneDictionary(object->AsDictionary());
    case kPdfStream:
      return CloneStream(object->AsStream());
    case kPdfNull:
      return new PdfNull();
    case kPdfReference:
      // The copy keeps the source's table and number, so it still resolves in the source's
      // document.
      return new PdfReference(object->AsReference()->GetTable(),
                              object->AsReference()->GetRefObjNum());
  }
  return nullptr;
}

}  // namespace

PdfObject* PdfObject::Clone(bool follow_references) const {
  // An unresolvable chain gives null here, and CloneDirect passes that on as a null copy.
  PdfObject* copy = CloneDirect(follow_references ? FollowReferences(this) : this);
  if (copy) copy->ClearModified();
  return copy;
}
