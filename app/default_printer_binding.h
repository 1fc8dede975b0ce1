// The spooler's default-printer calls, looked up in "winspool.drv" at every
// call, so that a system without them still runs the converter.
#pragma once

#include "platform/core/windows_types.h"

// GetDefaultPrinterW's and SetDefaultPrinterW's results, or FALSE when the
// module or the export is missing.
BOOL GetDefaultPrinterDyn(LPWSTR buffer, LPDWORD count);
BOOL SetDefaultPrinterDyn(LPCWSTR printer_name);
