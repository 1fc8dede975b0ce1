/*
 * Clears and copies VARIANT values so that each holder has its own string and its own interface
 * reference. VariantClear ends in VariantInit, and VariantCopy checks the source, clears the
 * destination and then fills it. Both refuse types outside IsKeptType, whose ownership is not
 * known here.
 */
#include "platform/com/com_interfaces.h"
#include "platform/com/ole_automation.h"

namespace {

bool IsKeptType(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_ERROR:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

// IDispatch begins as IUnknown does.
IUnknown* InterfaceOf(const VARIANT& variant) {
  // Meant only for VT_UNKNOWN and VT_DISPATCH; the result may be null.
  return variant.vt == VT_UNKNOWN ? variant.punkVal : reinterpret_cast<IUnknown*>(variant.pdispVal);
}

}  // namespace

void VariantInit(VARIANTARG* variant) {
  variant->vt = VT_EMPTY;
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* variant) {
  if (!variant) return E_INVALIDARG;
  if (!IsKeptType(variant->vt)) return DISP_E_BADVARTYPE;
  if (variant->vt == VT_BSTR) {
    SysFreeString(variant->bstrVal);
  } else if (variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) {
    if (IUnknown* held = InterfaceOf(*variant)) held->lpVtbl->Release(held);
  }
  // Emptied after the release, so a second clear frees nothing twice.
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
  if (!destination || !source) return E_INVALIDARG;
  // Otherwise the clear would free the very string to be copied.
  if (destination == source) return S_OK;
  // Checked before the clear, so a refused source leaves the destination as it was.
  if (!IsKeptType(source->vt)) return DISP_E_BADVARTYPE;
  const HRESULT cleared = VariantClear(destination);
  if (FAILED(cleared)) return cleared;

  if (source->vt == VT_BSTR && source->bstrVal) {
    // Copied by length, so "a", NUL, "b" stays three characters.
    const BSTR copy = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (!copy) return E_OUTOFMEMORY;
    *destination = *source;
    destination->bstrVal = copy;
    return S_OK;
  }
  *destination = *source;
  if (source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) {
    if (IUnknown* held = InterfaceOf(*source)) held->lpVtbl->AddRef(held);
  }
  return S_OK;
}
