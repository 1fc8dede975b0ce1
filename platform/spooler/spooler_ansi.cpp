// The A forms of the printer calls, and adding a printer.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/spooler/driver_environment.h"
#include "platform/spooler/printer_list.h"
#include "platform/spooler/spooler_admin.h"
#include "platform/spooler/spooler_call.h"
#include "platform/spooler/spooler_store.h"
#include "platform/text/ansi_text.h"
#include "platform/text/wide_case.h"

namespace {

using kq::FailSpoolerCall;
using kq::SpoolerStore;

// Null and empty come out alike, so a caller that must tell them apart tests the pointer itself.
std::u16string WideOrEmpty(LPCSTR text) { return text ? kq::WideFromAnsi(text) : u""; }

}  // namespace

BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size,
                   LPDWORD needed, LPDWORD returned) {
  return kq::EnumLocalPrinters<PRINTER_INFO_2A>("EnumPrintersA", flags, name, level, buffer,
                                                buffer_size, needed, returned);
}

BOOL OpenPrinterA(LPSTR printer_name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) {
  // The wide copy must outlive the call below, which gets a pointer into it; a null name is passed
  // on as null.
  const std::u16string name = WideOrEmpty(printer_name);
  return kq::OpenPrinterFor("OpenPrinterA", printer_name ? name.c_str() : nullptr, printer,
                            defaults ? defaults->DesiredAccess : PRINTER_ACCESS_USE);
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD count) {
  if (!count) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  std::u16string name;
  const DWORD status = kq::ReadDefaultPrinter("GetDefaultPrinterA", &name);
  if (status != ERROR_SUCCESS) return FailSpoolerCall(status);
  // The length is taken after conversion, because a character of one UTF-16 unit can need two
  // bytes in a double-byte code page.
  const std::string ansi = kq::AnsiFromWide(name);
  const DWORD given = *count;
  *count = static_cast<DWORD>(ansi.size() + 1);
  if (!buffer || given < *count) return FailSpoolerCall(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
  return TRUE;
}

BOOL SetDefaultPrinterA(LPCSTR printer_name) {
  const std::u16string name = WideOrEmpty(printer_name);
  return kq::SetDefaultPrinterFor("SetDefaultPrinterA", printer_name ? name.c_str() : nullptr);
}

// Checks the arguments, then permission, then the record against the store. FailSpoolerCall serves
// here only to set the last error, since failure is a null handle and not FALSE.
HANDLE AddPrinterA(LPSTR name, DWORD level, LPBYTE info) {
  if (!kq::IsLocalServer(name)) {
    FailSpoolerCall(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (level != 2 || !info) {
    FailSpoolerCall(level != 2 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (const DWORD refused = kq::BeginSpoolerCall("AddPrinterA", true)) {
    FailSpoolerCall(refused);
    return nullptr;
  }
  PRINTER_INFO_2A given;
  // Copied out byte by byte because `info` may point at an address not aligned for the structure.
  std::memcpy(&given, info, sizeof given);
  kq::PrinterRecord printer;
  printer.name = WideOrEmpty(given.pPrinterName);
  printer.port = WideOrEmpty(given.pPortName);
  printer.driver = WideOrEmpty(given.pDriverName);
  printer.print_processor = WideOrEmpty(given.pPrintProcessor);
  // An empty data type counts as none, so both null and "" become "RAW".
  printer.datatype = given.pDatatype && given.pDatatype[0] ? WideOrEmpty(given.pDatatype) : u"RAW";
  printer.attributes = given.Attributes;

  // The order decides which error wins: with port and driver both unknown the caller gets
  // ERROR_UNKNOWN_PORT, though AddPrinter alone would name the driver. The driver test is also
  // narrower than AddPrinter's, which accepts a driver of any environment.
  const DWORD status = kq::ChangeSpooler([&printer](SpoolerStore& store) -> DWORD {
    if (store.FindPrinter(printer.name)) return ERROR_PRINTER_ALREADY_EXISTS;
    if (!kq::IsValidPrinterName(printer.name)) return ERROR_INVALID_PRINTER_NAME;
    if (!store.HasPort(printer.port)) return ERROR_UNKNOWN_PORT;
    const kq::DriverRecord* driver = store.FindDriver(kq::OwnEnvironment(), printer.driver);
    if (!driver) return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (!kq::EqualIgnoringCase(printer.print_processor, u"WinPrint")) {
      return ERROR_UNKNOWN_PRINTPROCESSOR;
    }
    // Records the installed spelling: a request for "laser a" is stored as "Laser A" if the driver
    // was installed so.
    printer.driver = driver->name;
    // Handed over as a copy, because the handle below still needs printer.name.
    return store.AddPrinter(printer);
  });
  if (status != ERROR_SUCCESS) {
    FailSpoolerCall(status);
    return nullptr;
  }
  // The handle is made only once the printer is in the store, so a failed change leaves none
  // behind.
  return kq::RegisterHandle(std::make_shared<kq::PrinterHandle>(kq::PrinterHandle::Kind::kPrinter,
                                                                printer.name, PRINTER_ALL_ACCESS));
}
