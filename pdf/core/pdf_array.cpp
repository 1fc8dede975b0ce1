/*
 * Keeps a list of object pointers and, in step with it, their ownership and container links. Reads
 * rest on GetElement, which turns an index past the end into null, so the typed getters can answer
 * with an empty value; those for dictionaries, streams and arrays go through GetElementValue to
 * see past a reference. Changes release the element they drop, make this array the container of
 * the one they store, and finish with SetModified.
 */
#include "pdf/core/pdf_array.h"

#include <algorithm>

#include "base/container_size.h"
#include "pdf/core/pdf_objects.h"

void PdfArray::ReleaseElements() {
  for (uint32_t i = 0; i < GetCount(); ++i) PdfObject::Release(GetElement(i));
  // Emptied only after the loop, since GetCount bounds it.
  elements_.SetSize(0);
}

PdfObject* PdfArray::GetElement(uint32_t index) const {
  if (index >= GetCount()) return nullptr;
  return static_cast<PdfObject*>(elements_.GetAt(static_cast<int32_t>(index)));
}

PdfObject* PdfArray::GetElementValue(uint32_t index) const {
  PdfObject* element = GetElement(index);
  return element ? element->GetDirect() : nullptr;
}

ByteString PdfArray::GetString(uint32_t index) const {
  PdfObject* element = GetElement(index);
  return element ? element->GetString() : ByteString();
}

int32_t PdfArray::GetInteger(uint32_t index) const {
  PdfObject* element = GetElement(index);
  return element ? element->GetInteger() : 0;
}

float PdfArray::GetNumber(uint32_t index) const {
  PdfObject* element = GetElement(index);
  return element ? element->GetNumber() : 0;
}

PdfDictionary* PdfArray::GetDict(uint32_t index) const {
  PdfObject* element = GetElementValue(index);
  if (!element) return nullptr;
  if (PdfStream* stream = element->AsStream()) return stream->GetDict();
  return element->AsDictionary();
}

PdfStream* PdfArray::GetStream(uint32_t index) const {
  PdfObject* element = GetElementValue(index);
  return element ? element->AsStream() : nullptr;
}

PdfArray* PdfArray::GetArray(uint32_t index) const {
  PdfObject* element = GetElementValue(index);
  return element ? element->AsArray() : nullptr;
}

FloatRect PdfArray::GetRect() const {
  if (GetCount() != 4) return FloatRect();
  // The constructor takes both x values before both y values, so [10 20 110 220] is passed as 10,
  // 110, 20, 220.
  return FloatRect(GetNumber(0u), GetNumber(2u), GetNumber(1u), GetNumber(3u));
}

Matrix PdfArray::GetMatrix() const {
  if (GetCount() != 6) return Matrix();
  return Matrix(GetNumber(0u), GetNumber(1u), GetNumber(2u), GetNumber(3u), GetNumber(4u),
                GetNumber(5u));
}

void PdfArray::Add(PdfObject* object) {
  if (!object) return;
  // Geometric growth: a parsed array of millions of elements is not copied
  // again for every thousand.
  const int32_t size = elements_.GetSize();
  // The sum is made in 64 bits so that it cannot overflow before CheckedSize sees it. The growth
  // step is the present size, but at least 4: 1000 for an array of 1000.
  elements_.SetSize(CheckedSize(int64_t{size} + 1), std::max(size, 4));
  elements_.SetAtGrow(size, object);
  object->SetContainer(this);
  SetModified();
}

namespace {

// Appends the new object, when there is one.
bool AddMade(PdfArray* array, PdfObject* made) {
  // Add ignores null, so a failed allocation changes nothing and shows only in the result.
  array->Add(made);
  return made != nullptr;
}

}  // namespace

bool PdfArray::AddName(const ByteString& name) { return AddMade(this, new PdfName(name)); }

bool PdfArray::AddString(const ByteString& bytes) { return AddMade(this, new PdfString(bytes)); }

bool PdfArray::AddNumber(float value) { return AddMade(this, new PdfNumber(value)); }

void PdfArray::InsertAt(uint32_t index, PdfObject* object) {
  // A larger index would turn negative in the cast below. The object is then not taken over.
  if (index > INT32_MAX) return;
  *reinterpret_cast<PdfObject**>(elements_.InsertSpaceAt(static_cast<int32_t>(index), 1)) = object;
  if (object) object->SetContainer(this);
  SetModified();
}

void PdfArray::SetAt(uint32_t index, PdfObject* object) {
  if (index >= GetCount()) return;
  // Released before its pointer is overwritten. A null object leaves an empty slot and the count
  // unchanged, unlike RemoveAt.
  PdfObject::Release(GetElement(index));
  elements_.SetAtGrow(static_cast<int32_t>(index), object);
  if (object) object->SetContainer(this);
  SetModified();
}

// Later elements move down by one, so a forward loop that removes index 2 finds the next element
// at 2 again.
void PdfArray::RemoveAt(uint32_t index) {
  if (index >= GetCount()) return;
  PdfObject::Release(GetElement(index));
  elements_.RemoveAt(static_cast<int32_t>(index));
  SetModified();
}
