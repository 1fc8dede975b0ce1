/*
 * Builds the VARIANTs and BSTRs that automation calls take. The argument makers store plain
 * numbers, so their results need no clearing, while text lives in the owning classes, which throw
 * AutomationError when a copy fails.
 */
#include "app/automation_values.h"

#include "app/automation_call.h"

namespace {

// A VARIANT of `type` whose member `field` holds `value`.
template <typename Field, typename Value>
VARIANT Argument(VARTYPE type, Field VARIANT::*field, Value value) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = type;
  argument.*field = value;
  return argument;
}

}  // namespace

VARIANT MissingArgument() { return Argument(VT_ERROR, &VARIANT::scode, DISP_E_PARAMNOTFOUND); }
VARIANT ShortArgument(SHORT value) { return Argument(VT_I2, &VARIANT::iVal, value); }
VARIANT LongArgument(LONG value) { return Argument(VT_I4, &VARIANT::lVal, value); }

std::u16string_view BstrText(BSTR text) {
  // The view borrows the BSTR's characters and must not outlive it.
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

OwnedBstr::OwnedBstr(LPCWSTR text) : text_(SysAllocString(text)) {
  // SysAllocString gives null for a null text as well, so that also ends here.
  if (!text_) throw AutomationError{E_OUTOFMEMORY, IID_NULL};
}

BSTR* OwnedBstr::Receive() {
  // The callee overwrites the pointer without freeing it.
  SysFreeString(text_);
  text_ = nullptr;
  return &text_;
}

void OwnedVariant::SetText(LPCWSTR text) {
  // Leaves VT_EMPTY behind if the allocation below throws. The text must not point into the old
  // value, which is freed here.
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
