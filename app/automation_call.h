// Calls on an Office application's interfaces, and the failures that end a
// route: each route catches them in its one handler.
#pragma once

#include "app/com_ptr.h"
#include "platform/com/com.h"

// A call that failed, with the interface it was made on. A call on a null
// interface fails with E_POINTER.
struct AutomationError {
  HRESULT result;
  IID iid;
};

// An object that the application should have handed back and did not.
struct MissingObject {};

// Calls `slot` of `object` and returns its result, even a failure.
template <typename Interface, typename Vtbl, typename... Params, typename... Args>
HRESULT TryCall(Interface* object, HRESULT (*Vtbl::*slot)(Interface*, Params...),
                Args&&... arguments) {
  if (!object) throw AutomationError{E_POINTER, Interface::kIid};
  return (object->lpVtbl->*slot)(object, static_cast<Args&&>(arguments)...);
}

// As TryCall, raising a failure.
template <typename Interface, typename Vtbl, typename... Params, typename... Args>
HRESULT Call(Interface* object, HRESULT (*Vtbl::*slot)(Interface*, Params...),
             Args&&... arguments) {
  const HRESULT result = TryCall(object, slot, static_cast<Args&&>(arguments)...);
  if (FAILED(result)) throw AutomationError{result, Interface::kIid};
  return result;
}

template <typename Interface>
Interface* Require(const ComPtr<Interface>& object) {
  if (!object) throw MissingObject{};
  return object.get();
}
