// What every spooler call does first, and how it fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/handle_table.h"
#include "platform/core/windows_types.h"

namespace kq {

// An open printer, or the local port monitor, with the access it was
// opened for.
class PrinterHandle : public HandleObject {
 public:
  enum class Kind { kPrinter, kPortMonitor };
  PrinterHandle(Kind kind, std::u16string name, ACCESS_MASK access)
      : kind(kind), name(std::move(name)), access(access) {}
  const Kind kind;
  const std::u16string name;
  const ACCESS_MASK access;
};

// Sets the last error and returns FALSE.
BOOL FailSpoolerCall(DWORD error);

// The injected failure of `function` (spooler_faults.h), else, for a call
// that changes the machine, ERROR_ACCESS_DENIED for a non-administrator;
// ERROR_SUCCESS to go on.
DWORD BeginSpoolerCall(std::string_view function, bool changes);

bool IsAdministrator();

// The calls that A and W forms share; `function` names the call for the
// injected failures.
BOOL OpenPrinterFor(std::string_view function, LPCWSTR printer_name, LPHANDLE printer,
                    ACCESS_MASK access);
// The default printer's name, or the error that refuses it.
DWORD ReadDefaultPrinter(std::string_view function, std::u16string* name);
BOOL SetDefaultPrinterFor(std::string_view function, LPCWSTR printer_name);

// Only the local machine is served: a null or empty server name.
template <typename Char>
bool IsLocalServer(const Char* name) {
  return !name || name[0] == Char(0);
}

}  // namespace kq
