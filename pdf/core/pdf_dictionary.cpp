/*
 * Stores PDF objects as untyped pointers in a string map and gives typed access to them. Reads go
 * through GetElement, which returns the value as stored, or GetElementValue, which follows a
 * reference first; the getters for containers, rectangles and matrices build on the second. The
 * typed setters make a new object and pass it through SetAtMade to SetAt, which releases the value
 * it displaces. Null is not stored, so a null from GetElement means that the key is absent.
 */
#include "pdf/core/pdf_dictionary.h"

#include <memory>

#include "pdf/core/pdf_objects.h"

void PdfDictionary::ReleaseValues() {
  for (int32_t position = map_.GetStartPosition(); position;) {
    // GetNextValue moves the position on before the value is released; RemoveAll then drops the
    // pointers, which may be dangling by now.
    PdfObject::Release(static_cast<PdfObject*>(map_.GetNextValue(position)));
  }
  map_.RemoveAll();
}

int32_t PdfDictionary::GetCount() const {
  // Counted by walking the map, so the cost grows with the number of entries.
  int32_t count = 0;
  for (int32_t position = map_.GetStartPosition(); position; map_.GetNextValue(position)) ++count;
  return count;
}

PdfObject* PdfDictionary::GetNextElement(int32_t& position, ByteString& key) const {
  if (position == 0) {
    key.Empty();
    return nullptr;
  }
  void* value = nullptr;
  map_.GetNextAssoc(position, key, value);
  return static_cast<PdfObject*>(value);
}

PdfObject* PdfDictionary::GetElement(ByteStringView key) const {
  void* value = nullptr;
  return map_.Lookup(key, value) ? static_cast<PdfObject*>(value) : nullptr;
}

PdfObject* PdfDictionary::GetElementValue(ByteStringView key) const {
  PdfObject* value = GetElement(key);
  return value ? value->GetDirect() : nullptr;
}

bool PdfDictionary::KeyExist(ByteStringView key) const {
  void* value = nullptr;
  return map_.Lookup(key, value);
}

ByteString PdfDictionary::GetString(ByteStringView key) const {
  PdfObject* value = GetElement(key);
  return value ? value->GetString() : ByteString();
}

// A missing key and a stored 0 look the same here; GetIntegerWithDefault with another default
// tells them apart.
int32_t PdfDictionary::GetInteger(ByteStringView key) const {
  PdfObject* value = GetElement(key);
  return value ? value->GetInteger() : 0;
}

int32_t PdfDictionary::GetIntegerWithDefault(ByteStringView key, int32_t default_value) const {
  PdfObject* value = GetElement(key);
  return value ? value->GetInteger() : default_value;
}

float PdfDictionary::GetNumber(ByteStringView key) const {
  PdfObject* value = GetElement(key);
  return value ? value->GetNumber() : 0;
}

bool PdfDictionary::GetBoolean(ByteStringView key, bool default_value) const {
  PdfObject* value = GetElement(key);
  PdfBoolean* boolean = value ? value->AsBoolean() : nullptr;
  return boolean ? boolean->GetValue() : default_value;
}

PdfDictionary* PdfDictionary::GetDict(ByteStringView key) const {
  PdfObject* value = GetElementValue(key);
  if (!value) return nullptr;
  if (PdfStream* stream = value->AsStream()) return stream->GetDict();
  return value->AsDictionary();
}

PdfArray* PdfDictionary::GetArray(ByteStringView key) const {
  PdfObject* value = GetElementValue(key);
  return value ? value->AsArray() : nullptr;
}

PdfStream* PdfDictionary::GetStream(ByteStringView key) const {
  PdfObject* value = GetElementValue(key);
  return value ? value->AsStream() : nullptr;
}

FloatRect PdfDictionary::GetRect(ByteStringView key) const {
  PdfArray* array = GetArray(key);
  return array ? array->GetRect() : FloatRect();
}

Matrix PdfDictionary::GetMatrix(ByteStringView key) const {
  PdfArray* array = GetArray(key);
  return array ? array->GetMatrix() : Matrix();
}

void PdfDictionary::SetAt(ByteStringView key, PdfObject* object) {
  PdfObject* old_value = GetElement(key);
  // Must come before the release, which could free the very object about to be stored. Removing an
  // absent key also ends here (null equals null), leaving the dictionary unmarked.
  if (old_value == object) return;
  PdfObject::Release(old_value);
  if (object) {
    object->SetContainer(this);
    map_.SetAt(key, object);
  } else {
    map_.RemoveKey(key);
  }
  SetModified();
}

// For keys known to be new: a second entry under the same key would stay hidden behind the first,
// and its old value is not released.
void PdfDictionary::AddValue(ByteStringView key, PdfObject* object) {
  if (!object) return;
  object->SetContainer(this);
  map_.AddValue(key, object);
  SetModified();
}

void PdfDictionary::RemoveAt(ByteStringView key) {
  void* value = nullptr;
  if (!map_.Lookup(key, value)) return;
  PdfObject::Release(static_cast<PdfObject*>(value));
  map_.RemoveKey(key);
  SetModified();
}

void PdfDictionary::ReplaceKey(ByteStringView old_key, ByteStringView new_key) {
  void* value = nullptr;
  if (old_key == new_key || !map_.Lookup(old_key, value)) return;
  // Only the entry goes; the value is not released, since it moves to the new key.
  map_.RemoveKey(old_key);
  void* displaced = nullptr;
  // Both keys may hold the same object, which must then survive to be stored again.
  if (map_.Lookup(new_key, displaced) && displaced != value) {
    PdfObject::Release(static_cast<PdfObject*>(displaced));
  }
  map_.SetAt(new_key, value);
  SetModified();
}

bool PdfDictionary::SetAtMade(ByteStringView key, PdfObject* made) {
  // A null from a failed allocation removes the key, so an old value does not linger: if replacing
  // 3 by 5 fails, neither remains.
  SetAt(key, made);
  return made != nullptr;
}

bool PdfDictionary::SetAtInteger(ByteStringView key, int32_t value) {
  return SetAtMade(key, new PdfNumber(value));
}

bool PdfDictionary::SetAtName(ByteStringView key, const ByteString& name) {
  return SetAtMade(key, new PdfName(name));
}

bool PdfDictionary::SetAtString(ByteStringView key, const ByteString& bytes) {
  return SetAtMade(key, new PdfString(bytes));
}

bool PdfDictionary::SetAtReference(ByteStringView key, PdfObjectTable* table, uint32_t objnum) {
  return SetAtMade(key, new PdfReference(table, objnum));
}

bool PdfDictionary::SetAtNumber(ByteStringView key, float value) {
  return SetAtMade(key, new PdfNumber(value));
}

bool PdfDictionary::SetAtRect(ByteStringView key, const FloatRect& rect) {
  // Frees a partly filled array when an AddNumber fails; on success release() hands it to SetAt.
  std::unique_ptr<PdfArray, PdfObjectRelease> array(new PdfArray());
  // A rectangle short of a side is no rectangle: the key goes instead.
  const bool made = array && array->AddNumber(rect.left) && array->AddNumber(rect.bottom) &&
                    array->AddNumber(rect.right) && array->AddNumber(rect.top);
  return SetAtMade(key, made ? array.release() : nullptr);
}
