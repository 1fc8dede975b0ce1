/*
 * Opens and deletes printers and reads or sets the default one, loading the store afresh for each
 * of these calls. The entry points pass their own name to shared functions, which ask
 * BeginSpoolerCall whether to go on and then read with ReadSpooler or edit with ChangeSpooler. An
 * error travels as a DWORD until FailSpoolerCall makes it the last error and FALSE. A handle holds
 * a printer's name and access, not its place in the store, so a deletion looks the name up again.
 */
#include "platform/spooler/spooler.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/spooler/printer_list.h"
#include "platform/spooler/spooler_admin.h"
#include "platform/spooler/spooler_call.h"
#include "platform/spooler/spooler_store.h"
#include "platform/text/wide_case.h"

namespace kq {
namespace {

// ",XcvMonitor Local Port", with or without a blank after the comma.
bool IsLocalPortMonitor(std::u16string_view name) {
  if (name.empty() || name.front() != u',') return false;
  name.remove_prefix(1);
  // Drops one blank at most; a second one stays in the name and makes the comparison fail.
  if (!name.empty() && name.front() == u' ') name.remove_prefix(1);
  return EqualIgnoringCase(name, u"XcvMonitor Local Port");
}

}  // namespace

BOOL OpenPrinterFor(std::string_view function, LPCWSTR printer_name, LPHANDLE printer,
                    ACCESS_MASK access) {
  // Tested before BeginSpoolerCall, so a call refused here uses up no counted failure.
  if (!printer) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  // The print server itself (a null name) cannot be opened here.
  if (!printer_name || printer_name[0] == u'\0') {
    return FailSpoolerCall(ERROR_INVALID_PRINTER_NAME);
  }
  if (const DWORD refused = BeginSpoolerCall(function, false)) return FailSpoolerCall(refused);
  if (IsLocalPortMonitor(printer_name)) {
    // The monitor is settled before the store is read, so it opens even when the store is
    // unreadable.
    if ((access & SERVER_ACCESS_ADMINISTER) == 0 || !IsAdministrator()) {
      return FailSpoolerCall(ERROR_ACCESS_DENIED);
    }
    *printer = RegisterHandle(
        std::make_shared<PrinterHandle>(PrinterHandle::Kind::kPortMonitor, printer_name, access));
    return TRUE;
  }
  SpoolerStore store;
  const DWORD status = ReadSpooler(&store);
  if (status != ERROR_SUCCESS) return FailSpoolerCall(status);
  const PrinterRecord* found = store.FindPrinter(printer_name);
  if (!found) return FailSpoolerCall(ERROR_INVALID_PRINTER_NAME);
  // Only a request holding every bit of 0x000F000C needs an administrator: PRINTER_ACCESS_USE
  // (0x8) masks to 0x8, which differs, and passes.
  if ((access & PRINTER_ALL_ACCESS) == PRINTER_ALL_ACCESS && !IsAdministrator()) {
    return FailSpoolerCall(ERROR_ACCESS_DENIED);
  }
  *printer = RegisterHandle(
      std::make_shared<PrinterHandle>(PrinterHandle::Kind::kPrinter, found->name, access));
  return TRUE;
}

DWORD ReadDefaultPrinter(std::string_view function, std::u16string* name) {
  if (const DWORD refused = BeginSpoolerCall(function, false)) return refused;
  SpoolerStore store;
  const DWORD status = ReadSpooler(&store);
  if (status != ERROR_SUCCESS) return status;
  // The pointer leads into the local store, which ends with this function, so the name is copied
  // out.
  if (!store.default_printer()) return ERROR_FILE_NOT_FOUND;
  *name = *store.default_printer();
  return ERROR_SUCCESS;
}

BOOL SetDefaultPrinterFor(std::string_view function, LPCWSTR printer_name) {
  if (const DWORD refused = BeginSpoolerCall(function, false)) return FailSpoolerCall(refused);
  // The choice is made inside the change, on the store as loaded under the lock, so the first
  // printer cannot vanish before it becomes the default.
  const DWORD status = ChangeSpooler([printer_name](SpoolerStore& store) -> DWORD {
    if (printer_name && printer_name[0] != u'\0') return store.SetDefaultPrinter(printer_name);
    // Success without an edit leaves the text the same, and ChangeSpooler then writes nothing.
    if (store.default_printer()) return ERROR_SUCCESS;
    if (store.printers().empty()) return ERROR_INVALID_PRINTER_NAME;
    return store.SetDefaultPrinter(store.printers().front().name);
  });
  return status == ERROR_SUCCESS ? TRUE : FailSpoolerCall(status);
}

}  // namespace kq

using kq::FailSpoolerCall;
using kq::PrinterHandle;
using kq::SpoolerStore;

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size,
                   LPDWORD needed, LPDWORD returned) {
  return kq::EnumLocalPrinters<PRINTER_INFO_2W>("EnumPrintersW", flags, name, level, buffer,
                                                buffer_size, needed, returned);
}

BOOL OpenPrinterW(LPWSTR printer_name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  return kq::OpenPrinterFor("OpenPrinterW", printer_name, printer,
                            defaults ? defaults->DesiredAccess : PRINTER_ACCESS_USE);
}

BOOL ClosePrinter(HANDLE printer) {
  // A handle that does not resolve to a PrinterHandle never reaches CloseHandle and stays open.
  if (!kq::LookupHandleOf<PrinterHandle>(printer)) return FALSE;
  return CloseHandle(printer);
}

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD count) {
  if (!count) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  std::u16string name;
  const DWORD status = kq::ReadDefaultPrinter("GetDefaultPrinterW", &name);
  if (status != ERROR_SUCCESS) return FailSpoolerCall(status);
  // Keeps the caller's size before `*count` is overwritten: for the name "Lab" and a count of 3,
  // `*count` becomes 4 and the call fails.
  const DWORD given = *count;
  *count = static_cast<DWORD>(name.size() + 1);
  if (!buffer || given < *count) return FailSpoolerCall(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR printer_name) {
  return kq::SetDefaultPrinterFor("SetDefaultPrinterW", printer_name);
}

BOOL DeletePrinter(HANDLE printer) {
  const std::shared_ptr<PrinterHandle> open = kq::LookupHandleOf<PrinterHandle>(printer);
  if (!open || open->kind != PrinterHandle::Kind::kPrinter) {
    return FailSpoolerCall(ERROR_INVALID_HANDLE);
  }
  if (const DWORD refused = kq::BeginSpoolerCall("DeletePrinter", true)) {
    return FailSpoolerCall(refused);
  }
  if ((open->access & PRINTER_ALL_ACCESS) != PRINTER_ALL_ACCESS) {
    return FailSpoolerCall(ERROR_ACCESS_DENIED);
  }
  // Removal goes by name, so a printer already deleted through another handle gives
  // ERROR_INVALID_PRINTER_NAME. The handle itself stays open until ClosePrinter.
  const DWORD status =
      kq::ChangeSpooler([&open](SpoolerStore& store) { return store.RemovePrinter(open->name); });
  return status == ERROR_SUCCESS ? TRUE : FailSpoolerCall(status);
}
