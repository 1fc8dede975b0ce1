#include "platform/spooler/spooler.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/spooler/spooler_store.h"

namespace {

using kq::PrinterRecord;
using kq::SpoolerStore;

// An open printer; nothing is printed here, so it needs to know nothing more.
class PrinterHandle : public kq::HandleObject {};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

size_t StringBytes(const std::u16string& text) { return (text.size() + 1) * sizeof(WCHAR); }

size_t RecordBytes(const PrinterRecord& printer) {
  return sizeof(PRINTER_INFO_2W) + StringBytes(printer.name) + StringBytes(printer.port) +
         StringBytes(printer.driver);
}

// Copies the text with its terminator to `*strings` and moves past it.
LPWSTR PackString(const std::u16string& text, BYTE** strings) {
  BYTE* start = *strings;
  std::memcpy(start, text.c_str(), StringBytes(text));
  *strings += StringBytes(text);
  return reinterpret_cast<LPWSTR>(start);
}

// The records first, then their strings; every field this platform does not
// keep is null or 0. Records are copied in whole, so the caller's buffer
// needs no particular alignment for this to be sound.
void PackPrinters(const SpoolerStore& store, BYTE* buffer) {
  const std::vector<PrinterRecord>& printers = store.printers();
  BYTE* strings = buffer + printers.size() * sizeof(PRINTER_INFO_2W);
  const std::u16string* default_name = store.default_printer();
  for (size_t i = 0; i < printers.size(); ++i) {
    PRINTER_INFO_2W record{};
    record.pPrinterName = PackString(printers[i].name, &strings);
    record.pPortName = PackString(printers[i].port, &strings);
    record.pDriverName = PackString(printers[i].driver, &strings);
    record.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    if (default_name == &printers[i].name) {
      record.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    }
    std::memcpy(buffer + i * sizeof record, &record, sizeof record);
  }
}

}  // namespace

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size,
                   LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (name && name[0] != u'\0') return Fail(ERROR_INVALID_NAME);  // no print servers here
  SpoolerStore store;
  if ((flags & PRINTER_ENUM_LOCAL) != 0) {
    const DWORD status = kq::ReadSpooler(&store);
    if (status != ERROR_SUCCESS) return Fail(status);
  }

  size_t size = 0;
  for (const PrinterRecord& printer : store.printers()) size += RecordBytes(printer);
  if (size > 0xFFFFFFFF) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(size);
  *returned = 0;
  if (buffer_size < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (!buffer && size != 0) return Fail(ERROR_INVALID_USER_BUFFER);
  PackPrinters(store, buffer);
  *returned = static_cast<DWORD>(store.printers().size());
  return TRUE;
}

BOOL OpenPrinterW(LPWSTR printer_name, LPHANDLE printer, LPPRINTER_DEFAULTSW /*defaults*/) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  // The print server itself (a null name) cannot be opened here.
  if (!printer_name || printer_name[0] == u'\0') return Fail(ERROR_INVALID_PRINTER_NAME);
  SpoolerStore store;
  const DWORD status = kq::ReadSpooler(&store);
  if (status != ERROR_SUCCESS) return Fail(status);
  if (!store.FindPrinter(printer_name)) return Fail(ERROR_INVALID_PRINTER_NAME);
  *printer = kq::RegisterHandle(std::make_shared<PrinterHandle>());
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  if (!kq::LookupHandleOf<PrinterHandle>(printer)) return FALSE;
  return CloseHandle(printer);
}

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD count) {
  if (!count) return Fail(ERROR_INVALID_PARAMETER);
  SpoolerStore store;
  const DWORD status = kq::ReadSpooler(&store);
  if (status != ERROR_SUCCESS) return Fail(status);
  const std::u16string* name = store.default_printer();
  if (!name) return Fail(ERROR_FILE_NOT_FOUND);
  const DWORD given = *count;
  *count = static_cast<DWORD>(name->size() + 1);
  if (!buffer || given < *count) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, name->c_str(), StringBytes(*name));
  return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR printer_name) {
  const DWORD status = kq::ChangeSpooler([printer_name](SpoolerStore& store) -> DWORD {
    if (printer_name && printer_name[0] != u'\0') return store.SetDefaultPrinter(printer_name);
    if (store.default_printer()) return ERROR_SUCCESS;
    if (store.printers().empty()) return ERROR_INVALID_PRINTER_NAME;
    return store.SetDefaultPrinter(store.printers().front().name);
  });
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}
