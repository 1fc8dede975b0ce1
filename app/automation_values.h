// The values the Office routes pass: the file name as a BSTR or a VARIANT,
// *false*, *true* and *no-save* as 16-bit integers, and *missing*, the
// placeholder of an omitted optional argument.
#pragma once

#include <string_view>

#include "platform/com/com.h"

VARIANT MissingArgument();           // VT_ERROR, DISP_E_PARAMNOTFOUND
VARIANT ShortArgument(SHORT value);  // VT_I2
VARIANT LongArgument(LONG value);    // VT_I4

inline VARIANT FalseArgument() { return ShortArgument(0); }
inline VARIANT TrueArgument() { return ShortArgument(1); }
inline VARIANT NoSaveArgument() { return ShortArgument(0); }

// The whole string, NULs included; empty for null.
std::u16string_view BstrText(BSTR text);

// A BSTR of its own; a failed allocation raises E_OUTOFMEMORY.
class OwnedBstr {
 public:
  // Empty, to receive a string from a call.
  OwnedBstr() = default;
  explicit OwnedBstr(LPCWSTR text);
  ~OwnedBstr() { SysFreeString(text_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;

  BSTR get() const { return text_; }
  BSTR* Receive();

 private:
  BSTR text_ = nullptr;
};

// A VARIANT of its own, cleared when it goes.
class OwnedVariant {
 public:
  OwnedVariant() { VariantInit(&value_); }
  ~OwnedVariant() { VariantClear(&value_); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;

  // Makes it VT_BSTR; a failed allocation raises E_OUTOFMEMORY.
  void SetText(LPCWSTR text);

  // Replaces the value with a copy of `source`; a failure raises its result.
  void CopyFrom(const VARIANT& source);

  VARIANT* get() { return &value_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};
