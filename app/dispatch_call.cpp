/*
 * Wraps IDispatch::Invoke for reading a property, writing one and calling a method. Each wrapper
 * packs the DISPPARAMS for its kind and goes through one helper that throws on a null object or a
 * failure, so a normal return means success.
 */
#include "app/dispatch_call.h"

#include "app/automation_call.h"

namespace {

void Invoke(IDispatch* object, DISPID member, WORD kind, DISPPARAMS* parameters,
            VARIANT* result) {
  if (!object) throw AutomationError{E_POINTER, IID_IDispatch};
  const HRESULT outcome = object->lpVtbl->Invoke(object, member, IID_NULL, 0, kind, parameters,
                                                 result, nullptr, nullptr);
  if (FAILED(outcome)) throw AutomationError{outcome, IID_IDispatch};
}

}  // namespace

void GetProperty(IDispatch* object, DISPID member, OwnedVariant* value) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Invoke overwrites the result without freeing what it held.
  VariantClear(value->get());
  Invoke(object, member, DISPATCH_PROPERTYGET, &none, value->get());
}

void PutProperty(IDispatch* object, DISPID member, VARIANT value) {
  // A property put must pass its new value as an argument named by this reserved identifier.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {&value, &named, 1, 1};
  Invoke(object, member, DISPATCH_PROPERTYPUT, &parameters, nullptr);
}

void InvokeMethod(IDispatch* object, DISPID member, VARIANT* reversed_arguments, UINT count,
                  OwnedVariant* result) {
  DISPPARAMS parameters = {reversed_arguments, nullptr, count, 0};
  VariantClear(result->get());
  Invoke(object, member, DISPATCH_METHOD, &parameters, result->get());
}

// Any VT_BOOL other than 0 counts, not just VARIANT_TRUE (-1); a VT_I2 of 1 does not.
bool IsTrue(const VARIANT& value) { return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE; }
