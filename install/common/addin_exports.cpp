/*
 * Loads a DLL and calls one of its two self-registration exports, with OLE started on the calling
 * thread meanwhile. A failure at any stage gives 0, after undoing the stages before it.
 */
#include "install/common/addin_exports.h"

#include "platform/com/com.h"
#include "platform/modules/module_table.h"

namespace kq_install {

int CallAddinExport(const char* dll_path, int register_flag) {
  using RegistrationExport = HRESULT (*)();
  if (FAILED(OleInitialize(nullptr))) return 0;
  HMODULE addin = LoadLibraryA(dll_path);
  if (!addin) {
    OleUninitialize();
    return 0;
  }
  const auto entry = kq::ExportAs<RegistrationExport>(
      GetProcAddress(addin, register_flag ? "DllRegisterServer" : "DllUnregisterServer"));
  // The export must run before FreeLibrary, since entry points into the library.
  const int succeeded = entry && SUCCEEDED(entry()) ? 1 : 0;
  FreeLibrary(addin);
  OleUninitialize();
  return succeeded;
}

}  // namespace kq_install
