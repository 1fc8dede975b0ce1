// EnumPrintersW and EnumPrintersA: one template over the record type and
// its character type.
#pragma once

#include <vector>

#include "platform/core/windows_errors.h"
#include "platform/spooler/printer_packing.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_call.h"
#include "platform/spooler/spooler_store.h"

namespace kq {

// A printer's texts converted to the caller's character type once, so that measuring and packing
// use the same strings.
template <typename Char>
struct PrinterTexts {
  std::basic_string<Char> name, port, driver, processor, datatype;

  explicit PrinterTexts(const PrinterRecord& printer)
      : name(SpoolerText<Char>(printer.name)),
        port(SpoolerText<Char>(printer.port)),
        driver(SpoolerText<Char>(printer.driver)),
        processor(SpoolerText<Char>(printer.print_processor)),
        datatype(SpoolerText<Char>(printer.datatype)) {}

  // Must cover exactly the texts that EnumLocalPrinters puts into the buffer; a text packed there
  // but not counted here would overrun the measured size.
  size_t Bytes() const {
    return PackedBytes(name) + PackedBytes(port) + PackedBytes(driver) + PackedBytes(processor) +
           PackedBytes(datatype);
  }
};

// The local printers at level 2, for the call `function`; every field this platform does not keep
// is null or 0.
template <typename Info, typename Char>
BOOL EnumLocalPrinters(std::string_view function, DWORD flags, const Char* name, DWORD level,
                       LPBYTE buffer, DWORD buffer_size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  if (level != 2) return FailSpoolerCall(ERROR_INVALID_LEVEL);
  if (!IsLocalServer(name)) return FailSpoolerCall(ERROR_INVALID_NAME);
  if (const DWORD refused = BeginSpoolerCall(function, false)) {
    return FailSpoolerCall(refused);
  }
  SpoolerStore store;
  // Without PRINTER_ENUM_LOCAL the spooler is not read, and the steps below run on the store as
  // constructed.
  if ((flags & PRINTER_ENUM_LOCAL) != 0) {
    const DWORD status = ReadSpooler(&store);
    if (status != ERROR_SUCCESS) return FailSpoolerCall(status);
  }
  std::vector<PrinterTexts<Char>> texts;
  size_t size = 0;
  // Keeps the store's order, so that texts[i] belongs to printers()[i] in the loop below.
  for (const PrinterRecord& printer : store.printers()) {
    texts.emplace_back(printer);
    size += sizeof(Info) + texts.back().Bytes();
  }
  const DWORD checked = CheckListBuffer(size, buffer, buffer_size, needed, returned);
  if (checked != ERROR_SUCCESS) return FailSpoolerCall(checked);

  // The strings start right behind the array of records: with three printers, 3 * sizeof(Info)
  // bytes in.
  PackedStrings<Char> strings(buffer + texts.size() * sizeof(Info));
  const std::u16string* default_name = store.default_printer();
  for (size_t i = 0; i < texts.size(); ++i) {
    // Must stay a reference: the default printer is recognised below by the address of its name,
    // which a copy would not share.
    const PrinterRecord& printer = store.printers()[i];
    Info record{};
    record.pPrinterName = strings.Put(texts[i].name);
    record.pPortName = strings.Put(texts[i].port);
    record.pDriverName = strings.Put(texts[i].driver);
    record.pPrintProcessor = strings.Put(texts[i].processor);
    record.pDatatype = strings.Put(texts[i].datatype);
    record.Attributes = printer.attributes;
    // Compares addresses, not texts, so default_printer() has to point at the name inside the
    // store's own record. A null pointer marks no printer as the default.
    if (default_name == &printer.name) record.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    // Copied bytewise because the caller's buffer need not be aligned for Info.
    std::memcpy(buffer + i * sizeof record, &record, sizeof record);
  }
  *returned = static_cast<DWORD>(texts.size());
  return TRUE;
}

}  // namespace kq
