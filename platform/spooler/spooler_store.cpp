#include "platform/spooler/spooler_store.h"

#include <utility>

#include "platform/machine/file_io.h"
#include "platform/machine/store_file.h"
#include "platform/spooler/spooler.h"
#include "platform/text/quoted_text.h"
#include "platform/text/wide_case.h"

namespace kq {
namespace {

constexpr std::string_view kSpoolerStoreName = "spooler";
// Far above what any machine has installed; bounds a damaged file.
constexpr size_t kMaxStoreFileSize = 1 << 20;
constexpr size_t kMaxPrinterNameLength = 220;
constexpr size_t kMaxOtherNameLength = 260;

// A plain name: not empty, not too long.
bool IsValidName(std::u16string_view name, size_t max_length) {
  return !name.empty() && name.size() <= max_length;
}

// Reads `word "text"` at the start of `*line`, then one blank if more follows.
bool ReadField(std::string_view* line, std::string_view word, std::u16string* text) {
  std::string_view rest = *line;
  if (rest.substr(0, word.size()) != word || rest.substr(word.size(), 1) != " ") return false;
  rest.remove_prefix(word.size() + 1);
  if (!ReadQuotedText(&rest, text)) return false;
  if (!rest.empty()) {
    if (rest.front() != ' ') return false;
    rest.remove_prefix(1);
  }
  *line = rest;
  return true;
}

DWORD ParseLine(std::string_view line, SpoolerStore* store) {
  const auto line_is = [line](std::string_view word, std::u16string* name) {
    std::string_view rest = line;
    return ReadField(&rest, word, name) && rest.empty();
  };
  std::u16string name;
  if (line_is("port", &name)) return store->AddPort(std::move(name));
  if (line_is("driver", &name)) return store->AddDriver(std::move(name));
  if (line_is("default", &name)) return store->SetDefaultPrinter(name);
  PrinterRecord printer;
  std::string_view rest = line;
  if (ReadField(&rest, "printer", &printer.name) && ReadField(&rest, "driver", &printer.driver) &&
      ReadField(&rest, "port", &printer.port) && rest.empty()) {
    return store->AddPrinter(std::move(printer));
  }
  return ERROR_INVALID_DATA;
}

DWORD Unavailable(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return RPC_S_SERVER_UNAVAILABLE;
}

DWORD LoadStore(const std::string& path, SpoolerStore* store, std::string* error) {
  std::string text;
  std::string reason;
  if (!ReadStore(path, kMaxStoreFileSize, &text, &reason)) return Unavailable(error, reason);
  if (!store->Parse(text, &reason)) return Unavailable(error, path + ": " + reason);
  return ERROR_SUCCESS;
}

}  // namespace

bool IsValidPrinterName(std::u16string_view name) {
  return IsValidName(name, kMaxPrinterNameLength) &&
         name.find_first_of(u"\\,") == std::u16string_view::npos;
}

bool SpoolerStore::Parse(std::string_view text, std::string* error) {
  SpoolerStore parsed;
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    const DWORD status = ParseLine(line, &parsed);
    if (status != ERROR_SUCCESS) {
      *error = "line " + std::to_string(lines.line_number()) + ": not a port, driver, printer or " +
               "default line, or one that refers to what is not listed above it (error " +
               std::to_string(status) + ")";
      return false;
    }
  }
  *this = std::move(parsed);
  return true;
}

std::string SpoolerStore::Text() const {
  std::string text =
      "# Print spooler of this simulated machine: ports, drivers, printers, default.\n";
  for (const auto& [upper, port] : ports_) text += "port " + QuoteText(port) + "\n";
  for (const auto& [upper, driver] : drivers_) text += "driver " + QuoteText(driver) + "\n";
  for (const PrinterRecord& printer : printers_) {
    text += "printer " + QuoteText(printer.name) + " driver " + QuoteText(printer.driver) +
            " port " + QuoteText(printer.port) + "\n";
  }
  if (default_index_) text += "default " + QuoteText(printers_[*default_index_].name) + "\n";
  return text;
}

const PrinterRecord* SpoolerStore::FindPrinter(std::u16string_view name) const {
  const auto found = printer_index_.find(UpcaseName(name));
  return found == printer_index_.end() ? nullptr : &printers_[found->second];
}

const std::u16string* SpoolerStore::default_printer() const {
  return default_index_ ? &printers_[*default_index_].name : nullptr;
}

bool SpoolerStore::HasPort(std::u16string_view name) const {
  return ports_.count(UpcaseName(name)) != 0;
}

bool SpoolerStore::HasDriver(std::u16string_view name) const {
  return drivers_.count(UpcaseName(name)) != 0;
}

DWORD SpoolerStore::AddPort(std::u16string name) {
  if (!IsValidName(name, kMaxOtherNameLength)) return ERROR_INVALID_NAME;
  std::u16string upper = UpcaseName(name);
  return ports_.emplace(std::move(upper), std::move(name)).second ? ERROR_SUCCESS
                                                                  : ERROR_ALREADY_EXISTS;
}

DWORD SpoolerStore::AddDriver(std::u16string name) {
  if (!IsValidName(name, kMaxOtherNameLength)) return ERROR_INVALID_NAME;
  std::u16string upper = UpcaseName(name);
  return drivers_.emplace(std::move(upper), std::move(name)).second ? ERROR_SUCCESS
                                                                    : ERROR_ALREADY_EXISTS;
}

DWORD SpoolerStore::AddPrinter(PrinterRecord printer) {
  if (!IsValidPrinterName(printer.name)) return ERROR_INVALID_PRINTER_NAME;
  if (!HasDriver(printer.driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (!HasPort(printer.port)) return ERROR_UNKNOWN_PORT;
  if (!printer_index_.emplace(UpcaseName(printer.name), printers_.size()).second) {
    return ERROR_PRINTER_ALREADY_EXISTS;
  }
  printers_.push_back(std::move(printer));
  return ERROR_SUCCESS;
}

DWORD SpoolerStore::SetDefaultPrinter(std::u16string_view name) {
  const auto found = printer_index_.find(UpcaseName(name));
  if (found == printer_index_.end()) return ERROR_INVALID_PRINTER_NAME;
  default_index_ = found->second;
  return ERROR_SUCCESS;
}

DWORD ReadSpooler(SpoolerStore* store, std::string* error) {
  std::string path;
  std::string reason;
  if (!MachineStorePath(kSpoolerStoreName, &path, &reason)) return Unavailable(error, reason);
  return LoadStore(path, store, error);
}

DWORD ChangeSpooler(const std::function<DWORD(SpoolerStore& store)>& change, std::string* error) {
  std::string path;
  std::string reason;
  if (!MachineStorePath(kSpoolerStoreName, &path, &reason)) return Unavailable(error, reason);
  StoreLock lock(path);
  if (!lock.held(&reason)) return Unavailable(error, reason);
  SpoolerStore store;
  DWORD status = LoadStore(path, &store, error);
  if (status != ERROR_SUCCESS) return status;
  const std::string before = store.Text();
  status = change(store);
  if (status != ERROR_SUCCESS) return status;
  const std::string after = store.Text();
  if (after == before) return ERROR_SUCCESS;
  if (!ReplaceFile(path, after, &reason)) return Unavailable(error, reason);
  return ERROR_SUCCESS;
}

}  // namespace kq
