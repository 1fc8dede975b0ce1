// Calls that older Windows versions lack, looked up by name at the moment
// of use: the WOW64 test and the default printer.
#pragma once

#include "platform/core/windows_types.h"

namespace kq_install {

// 1 with `*wow64` set (0 when kernel32 lacks IsWow64Process or the call
// fails); 0, the flag untouched, when kernel32 or the process's handle is
// missing.
int IsWow64(BOOL* wow64);

// winspool's GetDefaultPrinterA and SetDefaultPrinterA; 0 when the module
// or the function is missing.
BOOL GetDefaultPrinterDynA(LPSTR name, LPDWORD size);
BOOL SetDefaultPrinterDynA(LPCSTR name);

}  // namespace kq_install
