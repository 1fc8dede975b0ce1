// The PDF objects without members: boolean, number, string, name, null and
// reference.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/number_parser.h"
#include "pdf/core/pdf_object.h"

struct PdfParseContext;

class PdfBoolean : public PdfObject {
 public:
  explicit PdfBoolean(bool value) : PdfObject(kPdfBoolean), value_(value) {}
  bool GetValue() const { return value_ != 0; }

 private:
  friend class PdfObject;
  ~PdfBoolean() = default;

  int32_t value_;
};

class PdfNumber : public PdfObject {
 public:
  explicit PdfNumber(int32_t value) : PdfObject(kPdfNumber), is_integer_(1) {
    value_.integer = value;
  }
  explicit PdfNumber(float value) : PdfObject(kPdfNumber), is_integer_(0) { value_.real = value; }
  PdfNumber(bool is_integer, NumberValue value)
      : PdfObject(kPdfNumber), is_integer_(is_integer), value_(value) {}
  // An integer unless the text holds a '.'.
  explicit PdfNumber(ByteStringView text);

  bool IsInteger() const { return is_integer_ != 0; }
  NumberValue GetValue() const { return value_; }
  // The value as a float, an integer converted.
  float GetFloat() const { return is_integer_ ? static_cast<float>(value_.integer) : value_.real; }
  // Stores a real value.
  void SetNumber(float value);

 private:
  friend class PdfObject;
  ~PdfNumber() = default;

  int32_t is_integer_;
  NumberValue value_;
};

class PdfString : public PdfObject {
 public:
  // The raw bytes, escapes resolved; `hex` asks for the hexadecimal form.
  explicit PdfString(const ByteString& value, bool hex = false)
      : PdfObject(kPdfString), value_(value), hex_(hex) {}
  const ByteString& GetValue() const { return value_; }
  bool IsHex() const { return hex_ != 0; }

 private:
  friend class PdfObject;
  ~PdfString() = default;

  ByteString value_;
  int32_t hex_;
};

class PdfName : public PdfObject {
 public:
  // The name without its slash, #xx escapes resolved.
  explicit PdfName(const ByteString& value) : PdfObject(kPdfName), value_(value) {}
  const ByteString& GetValue() const { return value_; }

 private:
  friend class PdfObject;
  ~PdfName() = default;

  ByteString value_;
};

class PdfNull : public PdfObject {
 public:
  PdfNull() : PdfObject(kPdfNull) {}

 private:
  friend class PdfObject;
  ~PdfNull() = default;
};

class PdfReference : public PdfObject {
 public:
  PdfReference(PdfObjectTable* table, uint32_t objnum)
      : PdfObject(kPdfReference), table_(table), ref_objnum_(objnum) {}

  PdfObjectTable* GetTable() const { return table_; }
  uint32_t GetRefObjNum() const { return ref_objnum_; }
  void SetRef(PdfObjectTable* table, uint32_t objnum);
  // The target, loaded through the table with `context` (which may be null);
  // null without a table or when it cannot be loaded.
  PdfObject* GetTarget(PdfParseContext* context = nullptr) const;

 private:
  friend class PdfObject;
  ~PdfReference() = default;

  PdfObjectTable* table_;
  uint32_t ref_objnum_;
};
