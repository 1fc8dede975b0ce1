// The process's handle table. Every kind of kernel object (mutex, printer,
// registry key, module, ...) derives from HandleObject and registers its
// objects here; a handle is only a key into the table, so a stale, forged or
// closed handle is refused with ERROR_INVALID_HANDLE and never dereferenced.
#pragma once

#include <memory>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

namespace kq {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// Returns a new handle for the object; handle values are never reused.
// A null object gives a null handle and ERROR_INVALID_PARAMETER.
HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);

// The object behind an open handle, kept alive by the result even if another
// thread closes the handle meanwhile; null and ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle);

// As LookupHandle, also refusing a handle of another kind.
template <typename Kind>
std::shared_ptr<Kind> LookupHandleOf(HANDLE handle) {
  std::shared_ptr<HandleObject> object = LookupHandle(handle);
  std::shared_ptr<Kind> of_kind = std::dynamic_pointer_cast<Kind>(object);
  if (object && !of_kind) SetLastError(ERROR_INVALID_HANDLE);
  return of_kind;
}

}  // namespace kq

// Removes the handle from the table; the object goes when its last user lets
// go of it.
BOOL CloseHandle(HANDLE handle);
