/*
 * Turns a ProgID or a braced CLSID string into a running COM object in four steps, lookup,
 * creation, running and interface query, and stops at the first that fails. The ANSI entry only
 * widens its text and then takes the same path.
 */
#include "app/application_object.h"

#include "app/com_ptr.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/text/code_page.h"

namespace {

// The longest ProgID that COM registers, with its terminator.
constexpr int kProgIdCapacity = 40;

}  // namespace

HRESULT CreateApplicationObject(LPCOLESTR prog_id, REFIID iid, void** object) {
  *object = nullptr;
  CLSID clsid;
  HRESULT result =
      prog_id[0] == u'{' ? CLSIDFromString(prog_id, &clsid) : CLSIDFromProgID(prog_id, &clsid);
  if (FAILED(result)) return result;

  // Keeps the creation reference for this function only. QueryInterface gives the caller a
  // reference of its own, so the release on return does not end the object.
  ComPtr<IUnknown> unknown;
  result = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.ReceiveAny());
  if (FAILED(result)) return result;
  if (!unknown) return E_POINTER;
  result = OleRun(unknown.get());
  if (FAILED(result)) return result;
  result = unknown.get()->lpVtbl->QueryInterface(unknown.get(), iid, object);
  if (FAILED(result)) *object = nullptr;
  return result;
}

HRESULT CreateApplicationObjectA(LPCSTR prog_id, REFIID iid, void** object) {
  *object = nullptr;
  WCHAR wide[kProgIdCapacity];
  // The length -1 converts the terminator too, so 39 characters fit: a braced CLSID has 38. Longer
  // text gives 0.
  if (MultiByteToWideChar(CP_ACP, 0, prog_id, -1, wide, kProgIdCapacity) == 0) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_UNEXPECTED;
  }
  return CreateApplicationObject(wide, iid, object);
}
