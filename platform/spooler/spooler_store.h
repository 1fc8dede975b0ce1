// The spooler's store: ports, printer drivers, printers and the default
// printer, kept in the machine root's file "spooler":
//
//   port "LPT1:"
//   driver "Laser Driver"
//   printer "Office Laser" driver "Laser Driver" port "LPT1:"
//   default "Office Laser"
//
// Names compare without regard to case; printers keep the order in which
// they were added, which is the order EnumPrintersW lists them in.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/windows_types.h"

namespace kq {

struct PrinterRecord {
  std::u16string name;
  std::u16string driver;
  std::u16string port;
};

// At most 220 characters, none of them "\" or ",".
bool IsValidPrinterName(std::u16string_view name);

class SpoolerStore {
 public:
  // Reads a store file; false with a message naming the line for anything
  // that is not a store as Text() writes it. The store is then left as it was.
  bool Parse(std::string_view text, std::string* error);
  std::string Text() const;

  const std::vector<PrinterRecord>& printers() const { return printers_; }
  const PrinterRecord* FindPrinter(std::u16string_view name) const;
  // The default printer's name as listed; null when there is none.
  const std::u16string* default_printer() const;

  bool HasPort(std::u16string_view name) const;
  bool HasDriver(std::u16string_view name) const;

  // Each returns ERROR_SUCCESS or the Windows error that refuses the name:
  // an empty or too long name, one that exists already; a printer also
  // needs a known driver and port, and a name of at most 220 characters
  // without "\" or ",".
  DWORD AddPort(std::u16string name);
  DWORD AddDriver(std::u16string name);
  DWORD AddPrinter(PrinterRecord printer);
  // ERROR_INVALID_PRINTER_NAME for a printer that does not exist.
  DWORD SetDefaultPrinter(std::u16string_view name);

 private:
  std::map<std::u16string, std::u16string> ports_;    // by upper-cased name
  std::map<std::u16string, std::u16string> drivers_;  // by upper-cased name
  std::vector<PrinterRecord> printers_;
  std::map<std::u16string, size_t> printer_index_;  // upper-cased name -> printers_
  std::optional<size_t> default_index_;
};

// The machine's spooler store, or RPC_S_SERVER_UNAVAILABLE (as when the
// spooler does not run) when there is no usable root or the store is
// damaged; then `*error`, when given, says why.
DWORD ReadSpooler(SpoolerStore* store, std::string* error = nullptr);

// Reads the store, applies `change` and writes the store back when it
// changed, all under the store's lock. A change that returns an error
// leaves the file as it was. `*error`, when given, says why the store could
// not be read or written.
DWORD ChangeSpooler(const std::function<DWORD(SpoolerStore& store)>& change,
                    std::string* error = nullptr);

}  // namespace kq
