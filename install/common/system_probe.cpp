/*
 * Looks up system functions by name at run time, so that the program still starts on a Windows
 * that lacks them. Both printer calls go through CallWinspool, which holds the module only for the
 * length of the call; IsWow64 does the same with kernel32 itself.
 */
#include "install/common/system_probe.h"

#include "platform/modules/module_table.h"
#include "platform/processes/create_process.h"

namespace kq_install {
namespace {

using IsWow64ProcessCall = BOOL (*)(HANDLE, BOOL*);
using GetDefaultPrinterCall = BOOL (*)(LPSTR, LPDWORD);
using SetDefaultPrinterCall = BOOL (*)(LPCSTR);

// Loads winspool, calls `name` with `arguments` and unloads it again.
template <typename Call, typename... Arguments>
BOOL CallWinspool(const char* name, Arguments... arguments) {
  // The function pointer is valid only while the module is loaded, so the call must come before
  // FreeLibrary.
  HMODULE winspool = LoadLibraryA("winspool.drv");
  if (!winspool) return 0;
  const Call call = kq::ExportAs<Call>(GetProcAddress(winspool, name));
  const BOOL result = call ? call(arguments...) : 0;
  FreeLibrary(winspool);
  return result;
}

}  // namespace

int IsWow64(BOOL* wow64) {
  HMODULE kernel32 = LoadLibraryA("kernel32.dll");
  if (!kernel32) return 0;
  const auto is_wow64_process =
      kq::ExportAs<IsWow64ProcessCall>(GetProcAddress(kernel32, "IsWow64Process"));
  int decided = 1;
  if (!is_wow64_process) {
    *wow64 = 0;
  } else if (HANDLE process = GetCurrentProcess()) {
    // The answer counts only when the call succeeds; a failed call gives 0 and is still a decided
    // result.
    BOOL answer = 0;
    *wow64 = is_wow64_process(process, &answer) && answer ? 1 : 0;
  } else {
    decided = 0;
  }
  FreeLibrary(kernel32);
  return decided;
}

BOOL GetDefaultPrinterDynA(LPSTR name, LPDWORD size) {
  return CallWinspool<GetDefaultPrinterCall>("GetDefaultPrinterA", name, size);
}

BOOL SetDefaultPrinterDynA(LPCSTR name) {
  return CallWinspool<SetDefaultPrinterCall>("SetDefaultPrinterA", name);
}

}  // namespace kq_install
