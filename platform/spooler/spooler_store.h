// The spooler's store: ports, printer drivers, printers and the default
// printer, kept in the machine root's file "spooler":
//
//   port "LPT1:"
//   driver "Laser Driver" environment "Windows x64" version 3 files "C:\...\3\laser.dll"
//       "C:\...\3\laser.txt" "C:\...\3\laserui.dll" "" "" datatype ""
//   printer "Office Laser" driver "Laser Driver" port "LPT1:" processor "WinPrint"
//       datatype "RAW" attributes 64
//   default "Office Laser"
//
// (each record on one line). A driver's files are its driver, data,
// configuration and help files and its dependent files (separated by
// U+0000), each empty when it has none. Older stores wrote a bare
// `driver "NAME"`, which reads as a driver of the machine's own environment
// without files, and printers without their processor, data type and
// attributes, which read as "WinPrint", "RAW" and PRINTER_ATTRIBUTE_LOCAL.
//
// Names compare without regard to case; a driver is known by its name and
// environment. Printers keep the order in which they were added, which is
// the order EnumPrintersW lists them in.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/windows_types.h"

namespace kq {

struct DriverRecord {
  std::u16string name;
  std::u16string environment;  // as driver_environment.h spells it
  DWORD version = 3;
  std::u16string driver_path;
  std::u16string data_file;
  std::u16string config_file;
  std::u16string help_file;
  std::u16string dependent_files;  // separated by U+0000
  std::u16string default_datatype;
};

struct PrinterRecord {
  std::u16string name;
  std::u16string driver;
  std::u16string port;
  std::u16string print_processor = u"WinPrint";
  std::u16string datatype = u"RAW";
  DWORD attributes = 0x40;  // PRINTER_ATTRIBUTE_LOCAL
};

// At most 220 characters, none of them "\" or ",".
bool IsValidPrinterName(std::u16string_view name);

class SpoolerStore {
 public:
  // Reads a store file; false with a message naming the line for anything
  // that is not a store as Text() writes it (or as older stores were
  // written). The store is then left as it was.
  bool Parse(std::string_view text, std::string* error);
  std::string Text() const;

  const std::vector<PrinterRecord>& printers() const { return printers_; }
  const PrinterRecord* FindPrinter(std::u16string_view name) const;
  // The default printer's name as listed; null when there is none.
  const std::u16string* default_printer() const;

  // In the order of their upper-cased names.
  std::vector<std::u16string> ports() const;
  bool HasPort(std::u16string_view name) const;

  // Every driver, ordered by environment and then name.
  std::vector<const DriverRecord*> drivers() const;
  const DriverRecord* FindDriver(std::u16string_view environment, std::u16string_view name) const;
  // Whether a driver of the name exists in any environment.
  bool HasDriver(std::u16string_view name) const;
  // Whether a printer uses a driver of the name.
  bool IsDriverInUse(std::u16string_view name) const;

  // Each returns ERROR_SUCCESS or the Windows error that refuses the name:
  // an empty or too long name, one that exists already; a printer also
  // needs a known driver and port, and a name of at most 220 characters
  // without "\" or ",".
  DWORD AddPort(std::u16string name);
  // A driver without files, of the machine's own environment.
  DWORD AddDriver(std::u16string name);
  // Adds the driver, or replaces one of the same name and environment.
  DWORD PutDriver(DriverRecord driver);
  // ERROR_UNKNOWN_PRINTER_DRIVER when there is none.
  DWORD RemoveDriver(std::u16string_view environment, std::u16string_view name);
  DWORD AddPrinter(PrinterRecord printer);
  // Removes a printer; when it was the default, the first remaining printer
  // becomes the default, or none. ERROR_INVALID_PRINTER_NAME when there is
  // no such printer.
  DWORD RemovePrinter(std::u16string_view name);
  // ERROR_INVALID_PRINTER_NAME for a printer that does not exist.
  DWORD SetDefaultPrinter(std::u16string_view name);

 private:
  using DriverKey = std::pair<std::u16string, std::u16string>;  // upper-cased

  std::map<std::u16string, std::u16string> ports_;  // by upper-cased name
  std::map<DriverKey, DriverRecord> drivers_;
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
