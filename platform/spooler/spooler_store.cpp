/*
 * Holds ports, drivers, printers and the default in memory and converts them to and from the
 * store's text. Parse feeds each line to the adding and setting methods that edits also use, so a
 * line may refer only to what stands above it, and Text writes the kinds in that order. Printers
 * stay in a vector in the order added; an index maps upper-cased names to positions, and the
 * default is a position too, so a removal must adjust both. ReadSpooler loads without taking the
 * lock, while ChangeSpooler holds it from load to replacement.
 */
#include "platform/spooler/spooler_store.h"

#include <cstddef>
#include <utility>

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/spooler/driver_environment.h"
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

// Moves past `word` and the blank after it.
bool ReadWord(std::string_view* line, std::string_view word) {
  // The first comparison also fails for a line shorter than `word`, which keeps the second substr
  // from starting past the end and throwing.
  if (line->substr(0, word.size()) != word || line->substr(word.size(), 1) != " ") return false;
  line->remove_prefix(word.size() + 1);
  return true;
}

// Ends a field: nothing more, or one blank before the next.
bool EndField(std::string_view* line) {
  if (line->empty()) return true;
  // Takes one blank only; a second stays in front and makes the next ReadWord fail.
  if (line->front() != ' ') return false;
  line->remove_prefix(1);
  return true;
}

// Reads `word "text"` at the start of `*line`, then one blank if more follows.
bool ReadField(std::string_view* line, std::string_view word, std::u16string* text) {
  // Works on a copy, so a failed read leaves `*line` where it was.
  std::string_view rest = *line;
  if (!ReadWord(&rest, word) || !ReadQuotedText(&rest, text) || !EndField(&rest)) return false;
  *line = rest;
  return true;
}

// Reads `word NUMBER` the same way.
bool ReadNumberField(std::string_view* line, std::string_view word, DWORD* number) {
  std::string_view rest = *line;
  if (!ReadWord(&rest, word)) return false;
  // With no blank left, the number runs to the end of the line. From `version 3 files` the digits
  // "3" are parsed and `files` remains.
  const size_t end = rest.find(' ');
  const std::optional<uint64_t> value = ParseWholeNumber(rest.substr(0, end), 0, 0xFFFFFFFF);
  if (!value) return false;
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  if (!EndField(&rest)) return false;
  *number = static_cast<DWORD>(*value);
  *line = rest;
  return true;
}

// Reads `files "A" "B" "C" "D" "E"`.
bool ReadFiles(std::string_view* line, DriverRecord* driver) {
  std::string_view rest = *line;
  if (!ReadWord(&rest, "files")) return false;
  // The same order as in Text; changing one without the other would put paths in the wrong fields.
  for (std::u16string* file : {&driver->driver_path, &driver->data_file, &driver->config_file,
                               &driver->help_file, &driver->dependent_files}) {
    if (!ReadQuotedText(&rest, file) || !EndField(&rest)) return false;
  }
  *line = rest;
  return true;
}

// Accepts two forms: a bare `driver "X"`, which AddDriver files under the machine's own
// environment, and the full form that Text writes, where no field may be missing.
DWORD ParseDriverLine(std::string_view rest, SpoolerStore* store) {
  DriverRecord driver;
  if (!ReadField(&rest, "driver", &driver.name)) return ERROR_INVALID_DATA;
  if (rest.empty()) return store->AddDriver(std::move(driver.name));
  std::u16string environment;
  if (!ReadField(&rest, "environment", &environment) ||
      !ReadNumberField(&rest, "version", &driver.version) || !ReadFiles(&rest, &driver) ||
      !ReadField(&rest, "datatype", &driver.default_datatype) || !rest.empty()) {
    return ERROR_INVALID_DATA;
  }
  const std::optional<std::u16string_view> known = ResolveEnvironment(environment.c_str());
  if (!known) return ERROR_INVALID_ENVIRONMENT;
  // Stores the known spelling of the environment instead of the line's.
  driver.environment = *known;
  // PutDriver replaces silently, so a driver listed twice has to be caught here.
  if (store->FindDriver(driver.environment, driver.name)) return ERROR_ALREADY_EXISTS;
  return store->PutDriver(std::move(driver));
}

DWORD ParsePrinterLine(std::string_view rest, SpoolerStore* store) {
  PrinterRecord printer;
  if (!ReadField(&rest, "printer", &printer.name) || !ReadField(&rest, "driver", &printer.driver) ||
      !ReadField(&rest, "port", &printer.port)) {
    return ERROR_INVALID_DATA;
  }
  // The last three fields come together or not at all; without them the record keeps its initial
  // values.
  if (!rest.empty() &&
      (!ReadField(&rest, "processor", &printer.print_processor) ||
       !ReadField(&rest, "datatype", &printer.datatype) ||
       !ReadNumberField(&rest, "attributes", &printer.attributes) || !rest.empty())) {
    return ERROR_INVALID_DATA;
  }
  return store->AddPrinter(std::move(printer));
}

DWORD ParseLine(std::string_view line, SpoolerStore* store) {
  // Each try starts from the whole line and must use it up, so `port "A" x` is no port line.
  const auto line_is = [line](std::string_view word, std::u16string* name) {
    std::string_view rest = line;
    return ReadField(&rest, word, name) && rest.empty();
  };
  std::u16string name;
  if (line_is("port", &name)) return store->AddPort(std::move(name));
  if (line_is("default", &name)) return store->SetDefaultPrinter(name);
  if (line.substr(0, 7) == "driver ") return ParseDriverLine(line, store);
  if (line.substr(0, 8) == "printer ") return ParsePrinterLine(line, store);
  return ERROR_INVALID_DATA;
}

// Every load or write failure becomes this one code; the reason is kept only for a caller that
// passed `error`.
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

// The barred comma also keeps printer names apart from the port monitor's, which OpenPrinterFor
// recognizes by its leading comma.
bool IsValidPrinterName(std::u16string_view name) {
  return IsValidName(name, kMaxPrinterNameLength) &&
         name.find_first_of(u"\\,") == std::u16string_view::npos;
}

bool SpoolerStore::Parse(std::string_view text, std::string* error) {
  // Built aside and moved in at the end, so a bad line leaves this store unchanged.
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

// Gives one fixed form for a given content: ports and drivers in key order, printers in the order
// added. ChangeSpooler relies on this to see whether anything changed.
std::string SpoolerStore::Text() const {
  std::string text =
      "# Print spooler of this simulated machine: ports, drivers, printers, default.\n";
  for (const auto& [upper, port] : ports_) text += "port " + QuoteText(port) + "\n";
  for (const auto& [key, driver] : drivers_) {
    text += "driver " + QuoteText(driver.name) + " environment " + QuoteText(driver.environment) +
            " version " + std::to_string(driver.version) + " files";
    for (const std::u16string* file : {&driver.driver_path, &driver.data_file, &driver.config_file,
                                       &driver.help_file, &driver.dependent_files}) {
      text += " " + QuoteText(*file);
    }
    text += " datatype " + QuoteText(driver.default_datatype) + "\n";
  }
  for (const PrinterRecord& printer : printers_) {
    text += "printer " + QuoteText(printer.name) + " driver " + QuoteText(printer.driver) +
            " port " + QuoteText(printer.port) + " processor " +
            QuoteText(printer.print_processor) + " datatype " + QuoteText(printer.datatype) +
            " attributes " + std::to_string(printer.attributes) + "\n";
  }
  // Comes last because SetDefaultPrinter refuses a name that no printer line has yet introduced.
  if (default_index_) text += "default " + QuoteText(printers_[*default_index_].name) + "\n";
  return text;
}

// The result points into the vector, so it must not be kept across an added or removed printer.
const PrinterRecord* SpoolerStore::FindPrinter(std::u16string_view name) const {
  const auto found = printer_index_.find(UpcaseName(name));
  return found == printer_index_.end() ? nullptr : &printers_[found->second];
}

const std::u16string* SpoolerStore::default_printer() const {
  return default_index_ ? &printers_[*default_index_].name : nullptr;
}

std::vector<std::u16string> SpoolerStore::ports() const {
  std::vector<std::u16string> names;
  for (const auto& [upper, port] : ports_) names.push_back(port);
  return names;
}

bool SpoolerStore::HasPort(std::u16string_view name) const {
  return ports_.count(UpcaseName(name)) != 0;
}

std::vector<const DriverRecord*> SpoolerStore::drivers() const {
  std::vector<const DriverRecord*> list;
  for (const auto& [key, driver] : drivers_) list.push_back(&driver);
  return list;
}

const DriverRecord* SpoolerStore::FindDriver(std::u16string_view environment,
                                             std::u16string_view name) const {
  const auto found = drivers_.find({UpcaseName(environment), UpcaseName(name)});
  return found == drivers_.end() ? nullptr : &found->second;
}

// Looks through all environments, since a printer's record names its driver but not the
// environment.
bool SpoolerStore::HasDriver(std::u16string_view name) const {
  for (const std::u16string_view environment : kEnvironments) {
    if (FindDriver(environment, name)) return true;
  }
  return false;
}

// Compares names only, so a printer counts as using the driver of that name in whichever
// environment it is asked about.
bool SpoolerStore::IsDriverInUse(std::u16string_view name) const {
  for (const PrinterRecord& printer : printers_) {
    if (EqualIgnoringCase(printer.driver, name)) return true;
  }
  return false;
}

DWORD SpoolerStore::AddPort(std::u16string name) {
  if (!IsValidName(name, kMaxOtherNameLength)) return ERROR_INVALID_NAME;
  // The key is made before `name` is moved from. A name differing only in case meets the same key
  // and the first spelling stays.
  std::u16string upper = UpcaseName(name);
  return ports_.emplace(std::move(upper), std::move(name)).second ? ERROR_SUCCESS
                                                                  : ERROR_ALREADY_EXISTS;
}

// Refuses a driver that is already there, where PutDriver would replace it.
DWORD SpoolerStore::AddDriver(std::u16string name) {
  if (FindDriver(OwnEnvironment(), name)) return ERROR_ALREADY_EXISTS;
  DriverRecord driver;
  driver.name = std::move(name);
  driver.environment = OwnEnvironment();
  return PutDriver(std::move(driver));
}

DWORD SpoolerStore::PutDriver(DriverRecord driver) {
  if (!IsValidName(driver.name, kMaxOtherNameLength)) return ERROR_INVALID_NAME;
  // Both halves of the key are read from `driver` before the next line moves it away.
  DriverKey key{UpcaseName(driver.environment), UpcaseName(driver.name)};
  drivers_[std::move(key)] = std::move(driver);
  return ERROR_SUCCESS;
}

// Does not look at the printers, so callers must ask IsDriverInUse first: a printer line whose
// driver is left in no environment would make the next Parse reject the whole store.
DWORD SpoolerStore::RemoveDriver(std::u16string_view environment, std::u16string_view name) {
  return drivers_.erase({UpcaseName(environment), UpcaseName(name)}) != 0
             ? ERROR_SUCCESS
             : ERROR_UNKNOWN_PRINTER_DRIVER;
}

DWORD SpoolerStore::AddPrinter(PrinterRecord printer) {
  if (!IsValidPrinterName(printer.name)) return ERROR_INVALID_PRINTER_NAME;
  if (!HasDriver(printer.driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (!HasPort(printer.port)) return ERROR_UNKNOWN_PORT;
  // The position is the vector's size before the push, so a third printer gets 2. A name already
  // indexed leaves both vector and index untouched.
  if (!printer_index_.emplace(UpcaseName(printer.name), printers_.size()).second) {
    return ERROR_PRINTER_ALREADY_EXISTS;
  }
  printers_.push_back(std::move(printer));
  return ERROR_SUCCESS;
}

// Keeps positions in step with the vector. With A, B, C and C the default (2), removing A moves B
// to 0, C to 1 and the default to 1; removing C instead makes A the default.
DWORD SpoolerStore::RemovePrinter(std::u16string_view name) {
  const auto found = printer_index_.find(UpcaseName(name));
  if (found == printer_index_.end()) return ERROR_INVALID_PRINTER_NAME;
  // Copied out because erasing the index entry ends the life of `found`.
  const size_t index = found->second;
  // Taken before the positions shift; with no default set the comparison is false.
  const bool was_default = default_index_ == index;
  printers_.erase(printers_.begin() + static_cast<std::ptrdiff_t>(index));
  printer_index_.erase(found);
  for (auto& [upper, at] : printer_index_) {
    if (at > index) --at;
  }
  if (was_default) {
    default_index_ = printers_.empty() ? std::nullopt : std::optional<size_t>(0);
  } else if (default_index_ && *default_index_ > index) {
    --*default_index_;
  }
  return ERROR_SUCCESS;
}

DWORD SpoolerStore::SetDefaultPrinter(std::u16string_view name) {
  const auto found = printer_index_.find(UpcaseName(name));
  // An unknown name leaves the earlier default in place.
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
  // Locked before the load, so no other holder of the lock can change the file between this read
  // and the replacement.
  StoreLock lock(path);
  if (!lock.held(&reason)) return Unavailable(error, reason);
  SpoolerStore store;
  DWORD status = LoadStore(path, &store, error);
  if (status != ERROR_SUCCESS) return status;
  // Taken from the loaded store and not from the file, so a file that differs only in form, such
  // as a short driver line, is not rewritten for that alone.
  const std::string before = store.Text();
  status = change(store);
  // The edit touched only the local store, so an error from it drops the edit and leaves the file
  // alone. The code goes back as it is, with no message in `*error`.
  if (status != ERROR_SUCCESS) return status;
  const std::string after = store.Text();
  if (after == before) return ERROR_SUCCESS;
  if (!ReplaceFile(path, after, &reason)) return Unavailable(error, reason);
  return ERROR_SUCCESS;
}

}  // namespace kq
