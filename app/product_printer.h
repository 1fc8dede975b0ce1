// Finding the product's virtual printer among the local printers.
#pragma once

#include "platform/core/windows_types.h"

inline constexpr WCHAR kProductDriverName[] = u"Kovra Quillet Printer Driver";

// Printer names as the converter keeps them, terminator included.
constexpr DWORD kPrinterNameLength = 260;

// 1 with the name of the first local printer, in the spooler's order, whose
// driver is exactly kProductDriverName; 0 when there is none. A name that
// does not fit `name` cannot be a printer's, and counts as none.
int FindProductPrinter(WCHAR (&name)[kPrinterNameLength]);
