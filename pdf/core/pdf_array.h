// An ordered list of PDF objects. Direct elements (number 0) are owned;
// indirect ones belong to their table. Every change marks the outermost
// container modified.
#pragma once

#include <cstdint>

#include "base/basic_array.h"
#include "base/byte_string.h"
#include "base/geometry.h"
#include "pdf/core/pdf_object.h"

class PdfArray : public PdfObject {
 public:
  PdfArray() : PdfObject(kPdfArray) {}

  uint32_t GetCount() const { return static_cast<uint32_t>(elements_.GetSize()); }

  // The element as stored; null past the end.
  PdfObject* GetElement(uint32_t index) const;
  // The element with a reference followed one link.
  PdfObject* GetElementValue(uint32_t index) const;

  // The generic getters of the element; "", 0 or 0.0 past the end.
  using PdfObject::GetInteger;
  using PdfObject::GetNumber;
  using PdfObject::GetString;
  ByteString GetString(uint32_t index) const;
  int32_t GetInteger(uint32_t index) const;
  float GetNumber(uint32_t index) const;

  // The followed element when it has the type (for GetDict also a stream's
  // dictionary), else null.
  using PdfObject::GetDict;
  PdfDictionary* GetDict(uint32_t index) const;
  PdfStream* GetStream(uint32_t index) const;
  PdfArray* GetArray(uint32_t index) const;

  // [left bottom right top] of exactly 4 elements, else all zeros.
  FloatRect GetRect() const;
  // [a b c d e f] of exactly 6 elements, else the identity.
  Matrix GetMatrix() const;

  // Appends and takes ownership; null is ignored.
  void Add(PdfObject* object);
  // Each appends a new object made of the value; false when it cannot be
  // allocated, and nothing is appended.
  bool AddName(const ByteString& name);
  bool AddString(const ByteString& bytes);
  // A real number.
  bool AddNumber(float value);
  // Inserts at `index` (an index past the end grows the array with null
  // slots) and takes ownership, as Add does.
  void InsertAt(uint32_t index, PdfObject* object);
  // Below the count only: releases the old element and stores the new one,
  // taking ownership. `object` must not be the element already there.
  void SetAt(uint32_t index, PdfObject* object);
  // Below the count only: releases the element and closes its slot.
  void RemoveAt(uint32_t index);

 private:
  friend class PdfObject;
  ~PdfArray() { ReleaseElements(); }
  void ReleaseElements();

  PtrArray elements_;
};
