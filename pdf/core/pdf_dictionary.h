// A map from names (without the slash) to PDF objects. Direct values
// (number 0) are owned; indirect ones belong to their table. Lookups find
// the first entry of a key. Every change marks the outermost container
// modified.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/compact_string_map.h"
#include "base/geometry.h"
#include "pdf/core/pdf_object.h"

class PdfDictionary : public PdfObject {
 public:
  PdfDictionary() : PdfObject(kPdfDictionary) {}

  int32_t GetCount() const;
  // Iteration over the entries in their order: start from GetStartPosition;
  // each call gives the value as stored and its key, and moves on (0 after
  // the last). A position of 0 gives null.
  int32_t GetStartPosition() const { return map_.GetStartPosition(); }
  PdfObject* GetNextElement(int32_t& position, ByteString& key) const;

  // The value as stored; null when absent.
  PdfObject* GetElement(ByteStringView key) const;
  // The value with a reference followed one link.
  PdfObject* GetElementValue(ByteStringView key) const;
  bool KeyExist(ByteStringView key) const;

  // The generic getters of the stored value; "", 0 or 0.0 when absent.
  using PdfObject::GetInteger;
  using PdfObject::GetNumber;
  using PdfObject::GetString;
  ByteString GetString(ByteStringView key) const;
  int32_t GetInteger(ByteStringView key) const;
  int32_t GetIntegerWithDefault(ByteStringView key, int32_t default_value) const;
  float GetNumber(ByteStringView key) const;
  // The value only when it is stored as a boolean; a reference to one gives
  // the default too.
  bool GetBoolean(ByteStringView key, bool default_value) const;

  // The followed value when it has the type (for GetDict also a stream's
  // dictionary), else null.
  using PdfObject::GetDict;
  PdfDictionary* GetDict(ByteStringView key) const;
  PdfArray* GetArray(ByteStringView key) const;
  PdfStream* GetStream(ByteStringView key) const;

  FloatRect GetRect(ByteStringView key) const;
  Matrix GetMatrix(ByteStringView key) const;

  // Stores `object` under the key, releasing the old value and taking
  // ownership; null removes the key. Storing the value already there does
  // nothing.
  void SetAt(ByteStringView key, PdfObject* object);
  // Appends an entry without looking for the key (the parser's fast path).
  void AddValue(ByteStringView key, PdfObject* object);
  // Releases the value and removes the key.
  void RemoveAt(ByteStringView key);
  // Moves the value to the new key; a value already under the new key is
  // released.
  void ReplaceKey(ByteStringView old_key, ByteStringView new_key);

  // Each stores a new object made of the value; false when it cannot be
  // allocated, and the key is then absent (a caller that builds a file from
  // the dictionary must not go on).
  bool SetAtInteger(ByteStringView key, int32_t value);
  bool SetAtName(ByteStringView key, const ByteString& name);
  bool SetAtString(ByteStringView key, const ByteString& bytes);
  bool SetAtReference(ByteStringView key, PdfObjectTable* table, uint32_t objnum);
  // A real number.
  bool SetAtNumber(ByteStringView key, float value);
  // [left bottom right top] as real numbers.
  bool SetAtRect(ByteStringView key, const FloatRect& rect);

 private:
  friend class PdfObject;
  ~PdfDictionary() { ReleaseValues(); }
  void ReleaseValues();
  // Stores the new object (or removes the key when it is null); whether
  // there was one.
  bool SetAtMade(ByteStringView key, PdfObject* made);

  CompactStringMap map_;
};
