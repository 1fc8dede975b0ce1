#include "app/printer_hand_over.h"

#include <chrono>
#include <string>
#include <thread>

#include "app/default_printer_binding.h"
#include "app/product_printer.h"
#include "app/registry_values.h"
#include "app/route_results.h"
#include "platform/core/tick_count.h"

namespace {

constexpr DWORD kSwitchTimeLimitMs = 1000000;

// The spooler takes its time to make a printer the default; trying again at
// once would only keep a core busy.
constexpr std::chrono::milliseconds kPauseBetweenTries{10};

// The default printer before the conversion; empty when there was none.
WCHAR saved_default_printer[kPrinterNameLength];

bool IsDefaultPrinter(LPCWSTR printer_name) {
  WCHAR read_back[kPrinterNameLength] = {};
  DWORD count = kPrinterNameLength;
  return GetDefaultPrinterDyn(read_back, &count) &&
         std::u16string_view(read_back) == std::u16string_view(printer_name);
}

}  // namespace

int SwitchToVirtualPrinter() {
  DWORD count = kPrinterNameLength;
  if (!GetDefaultPrinterDyn(saved_default_printer, &count)) saved_default_printer[0] = u'\0';
  const DWORD start = GetTickCount();

  WCHAR printer_name[kPrinterNameLength] = {};
  FindProductPrinter(printer_name);
  if (printer_name[0] != u'\0') {
    for (;;) {
      SetDefaultPrinterDyn(printer_name);
      // Unsigned, so that a tick count wrapping past zero is no time-out.
      if (GetTickCount() - start > kSwitchTimeLimitMs) return kPrinterSwitchTimedOut;
      if (IsDefaultPrinter(printer_name)) break;
      std::this_thread::sleep_for(kPauseBetweenTries);
    }
  }
  const DWORD running = 1;
  WriteProductValue(kBatchValue, &running, REG_DWORD);
  return 0;
}

int RestoreDefaultPrinter() {
  SetDefaultPrinterDyn(saved_default_printer);
  // Both keys, whichever the switch wrote: the driver must never see a
  // stale 1 once the converter is done.
  const DWORD idle = 0;
  WriteRegValue(HKEY_CURRENT_USER, kProductKey, kBatchValue, &idle, REG_DWORD);
  WriteRegValue(HKEY_LOCAL_MACHINE, kProductKey, kBatchValue, &idle, REG_DWORD);
  return 0;
}
