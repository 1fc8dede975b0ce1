/*
 * Calls the default-printer functions through one helper, which loads the spooler library, calls
 * the export if it is found and drops the library again, so no module reference outlasts a call.
 */
#include "app/default_printer_binding.h"

#include "platform/modules/module_table.h"

namespace {

using GetDefaultPrinterEntry = BOOL (*)(LPWSTR, LPDWORD);
using SetDefaultPrinterEntry = BOOL (*)(LPCWSTR);

// The argument types are deduced from the caller and must suit Entry's signature.
template <typename Entry, typename... Arguments>
BOOL CallWinspool(LPCSTR export_name, Arguments... arguments) {
  const HMODULE winspool = LoadLibraryW(u"winspool.drv");
  if (!winspool) return FALSE;
  BOOL result = FALSE;
  if (const Entry entry = kq::ExportAs<Entry>(GetProcAddress(winspool, export_name))) {
    result = entry(arguments...);
  }
  // Comes after the call because the entry point lies inside the module.
  FreeLibrary(winspool);
  return result;
}

}  // namespace

BOOL GetDefaultPrinterDyn(LPWSTR buffer, LPDWORD count) {
  return CallWinspool<GetDefaultPrinterEntry>("GetDefaultPrinterW", buffer, count);
}

BOOL SetDefaultPrinterDyn(LPCWSTR printer_name) {
  return CallWinspool<SetDefaultPrinterEntry>("SetDefaultPrinterW", printer_name);
}
