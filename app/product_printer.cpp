#include "app/product_printer.h"

#include <algorithm>
#include <string>

#include "base/memory_manager.h"
#include "platform/spooler/spooler.h"

namespace {

bool CopyPrinterName(LPCWSTR printer_name, WCHAR (&name)[kPrinterNameLength]) {
  if (!printer_name) return false;
  const size_t length = std::char_traits<WCHAR>::length(printer_name);
  if (length >= kPrinterNameLength) return false;
  std::char_traits<WCHAR>::copy(name, printer_name, length + 1);
  return true;
}

// Copies the first matching printer's name out of the spooler's list.
bool FindInPrinterList(WCHAR (&name)[kPrinterNameLength]) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  BYTE* list = static_cast<BYTE*>(MemAlloc(needed));
  if (!list) return false;

  bool found = false;
  if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, list, needed, &needed, &count)) {
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(list);
    count = std::min<DWORD>(count, needed / sizeof(PRINTER_INFO_2W));
    for (DWORD i = 0; i < count; ++i) {
      const LPCWSTR driver = printers[i].pDriverName;
      if (driver && std::u16string_view(driver) == kProductDriverName) {
        found = CopyPrinterName(printers[i].pPrinterName, name);
        break;
      }
    }
  }
  MemFree(list);
  return found;
}

}  // namespace

int FindProductPrinter(WCHAR (&name)[kPrinterNameLength]) {
  if (!FindInPrinterList(name)) return 0;
  // Opening the printer checks that it can be used; the converter prints to
  // it all the same when it cannot, as the driver may still take the job.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (OpenPrinterW(name, &printer, &defaults)) ClosePrinter(printer);
  return 1;
}
