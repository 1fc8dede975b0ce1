#include "app/automation_values.h"

#include "app/automation_call.h"

VARIANT MissingArgument() {
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  return missing;
}

VARIANT ShortArgument(SHORT value) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I2;
  argument.iVal = value;
  return argument;
}

VARIANT LongArgument(LONG value) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = value;
  return argument;
}

std::u16string_view BstrText(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

OwnedBstr::OwnedBstr(LPCWSTR text) : text_(SysAllocString(text)) {
  if (!text_) throw AutomationError{E_OUTOFMEMORY, IID_NULL};
}

BSTR* OwnedBstr::Receive() {
  SysFreeString(text_);
  text_ = nullptr;
  return &text_;
}

void OwnedVariant::SetText(LPCWSTR text) {
  VariantClear(&value_);
  const BSTR copy = SysAllocString(text);
  if (!copy) throw AutomationError{E_OUTOFMEMORY, IID_NULL};
  value_.vt = VT_BSTR;
  value_.bstrVal = copy;
}

void OwnedVariant::CopyFrom(const VARIANT& source) {
  const HRESULT result = VariantCopy(&value_, &source);
  if (FAILED(result)) throw AutomationError{result, IID_NULL};
}
