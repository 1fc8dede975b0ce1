// Value comparison of object trees.
#include <cstring>

#include "pdf/core/pdf_objects.h"

namespace {

bool Identical(const PdfObject* a, const PdfObject* b, int links_left);

bool IdenticalDictionaries(const PdfDictionary* a, const PdfDictionary* b, int links_left) {
  if (a->GetCount() != b->GetCount()) return false;
  // Entries in the same order (a copy, or the same text parsed twice) pair
  // up as they stand, repeated keys included; from the first difference in
  // order on, each key is looked up.
  ByteString key;
  ByteString other_key;
  int32_t position = a->GetStartPosition();
  for (int32_t other = b->GetStartPosition(); position;) {
    const int32_t here = position;
    const PdfObject* value = a->GetNextElement(position, key);
    const PdfObject* other_value = b->GetNextElement(other, other_key);
    if (key != other_key) {
      position = here;
      break;
    }
    if (!Identical(value, other_value, links_left)) return false;
  }
  while (position) {
    const PdfObject* value = a->GetNextElement(position, key);
    if (!Identical(value, b->GetElement(key), links_left)) return false;
  }
  return true;
}

bool IdenticalStreams(const PdfStream* a, const PdfStream* b, int links_left) {
  // Data that stays in a file is never compared.
  if (!a->IsMemoryBased() || !b->IsMemoryBased()) return false;
  if (a->GetRawSize() != b->GetRawSize()) return false;
  if (!Identical(a->GetDict(), b->GetDict(), links_left)) return false;
  return a->GetRawSize() == 0 ||
         std::memcmp(a->GetInMemoryData(), b->GetInMemoryData(), a->GetRawSize()) == 0;
}

// `links_left`: references this path of the comparison may still follow, so
// that a cycle through references ends.
bool Identical(const PdfObject* a, const PdfObject* b, int links_left) {
  for (;;) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->type() == b->type()) break;
    if (links_left-- == 0) return false;
    if (a->type() == kPdfReference) {
      a = a->GetDirect();
    } else if (b->type() == kPdfReference) {
      b = b->GetDirect();
    } else {
      return false;
    }
  }
  switch (a->type()) {
    case kPdfBoolean:
      return a->AsBoolean()->GetValue() == b->AsBoolean()->GetValue();
    case kPdfNumber: {
      const PdfNumber* first = a->AsNumber();
      const PdfNumber* second = b->AsNumber();
      return first->IsInteger() == second->IsInteger() &&
             first->GetValue().integer == second->GetValue().integer;
    }
    case kPdfString:
      return a->AsString()->GetValue() == b->AsString()->GetValue();
    case kPdfName:
      return a->AsName()->GetValue() == b->AsName()->GetValue();
    case kPdfArray: {
      const PdfArray* first = a->AsArray();
      const PdfArray* second = b->AsArray();
      if (first->GetCount() != second->GetCount()) return false;
      for (uint32_t i = 0; i < first->GetCount(); ++i) {
        if (!Identical(first->GetElement(i), second->GetElement(i), links_left)) return false;
      }
      return true;
    }
    case kPdfDictionary:
      return IdenticalDictionaries(a->AsDictionary(), b->AsDictionary(), links_left);
    case kPdfStream:
      return IdenticalStreams(a->AsStream(), b->AsStream(), links_left);
    case kPdfNull:
      return true;
    case kPdfReference:
      return a->AsReference()->GetRefObjNum() == b->AsReference()->GetRefObjNum();
  }
  return false;
}

}  // namespace

bool PdfObject::IsIdentical(const PdfObject* other) const {
  return Identical(this, other, kMaxReferenceChain);
}
