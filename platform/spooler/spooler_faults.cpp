/*
 * Turns a failure setting into the error of one spooler call and keeps count of the failures used
 * in a store that processes share. InjectedSpoolerFailure reads the setting; for a counted one it
 * locks the store, parses it, adds one and writes it back before it gives the error.
 * ForgetFailureCount goes the same way to drop an entry. Both hold the lock from the read to the
 * replacement, so two processes cannot both take the last failure.
 */
#include "platform/spooler/spooler_faults.h"

#include <optional>

#include "platform/machine/file_io.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/spooler/spooler.h"

namespace kq {
namespace {

constexpr std::string_view kFailureCountsStore = "fail-counts";
// A handful of lines at most; bounds a damaged file.
constexpr size_t kMaxFailureCountsSize = 64 << 10;

const SpoolerFailurePoint kFailurePoints[] = {
    {"AddPrinterA", "no printer is added"},
    {"AddPrinterDriverA", "no printer driver is added"},
    {"DeletePrinter", "the printer is not deleted"},
    {"DeletePrinterDriverA", "the printer driver is not deleted"},
    {"EnumPrinterDriversA", "the printer drivers are not listed"},
    {"EnumPrintersA", "the printers are not listed"},
    {"EnumPrintersW", "the printers are not listed"},
    {"GetDefaultPrinterA", "the default printer is not read"},
    {"GetDefaultPrinterW", "the default printer is not read"},
    {"GetPrinterDriverDirectoryA", "the printer driver directory is not named"},
    {"OpenPrinterA", "no printer or port monitor is opened"},
    {"OpenPrinterW", "no printer or port monitor is opened"},
    {"SetDefaultPrinterA", "the default printer is not changed"},
    {"SetDefaultPrinterW", "the default printer is not changed"},
    {"XcvDataW", "the port monitor adds no port"},
};

}  // namespace

const SpoolerFailurePoint* SpoolerFailurePoints() { return kFailurePoints; }
size_t SpoolerFailurePointCount() { return sizeof kFailurePoints / sizeof kFailurePoints[0]; }

bool ParseFailureCounts(std::string_view text, std::map<std::string, DWORD>* counts,
                        std::string* error) {
  // Filled aside, so a bad line leaves the caller's `*counts` as it was.
  std::map<std::string, DWORD> parsed;
  StoreLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    const size_t blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    // "AddPrinterA 2" splits at its first blank into the name and 2; a line without a blank, or a
    // number above 32 bits, yields no value and is refused.
    const std::optional<uint64_t> used =
        blank == std::string_view::npos ? std::nullopt
                                        : ParseWholeNumber(line.substr(blank + 1), 0, 0xFFFFFFFF);
    // The insertion is part of the test: it runs only for a good name and number, and fails when
    // the function was already listed.
    if (!IsSpoolerFunctionName(name) || !used ||
        !parsed.emplace(std::string(name), static_cast<DWORD>(*used)).second) {
      *error = "line " + std::to_string(lines.line_number()) +
               ": expected FUNCTION USED, each function once";
      return false;
    }
  }
  *counts = std::move(parsed);
  return true;
}

// Writes what ParseFailureCounts reads, in the map's order, so equal counts give equal text.
std::string FailureCountsText(const std::map<std::string, DWORD>& counts) {
  std::string text = "# Injected spooler failures used so far: FUNCTION USED.\n";
  for (const auto& [name, used] : counts) text += name + " " + std::to_string(used) + "\n";
  return text;
}

DWORD InjectedSpoolerFailure(std::string_view function) {
  const std::string key = std::string(kSpoolerFailurePrefix) + std::string(function);
  const std::optional<SpoolerFailureSetting> failure =
      ParseSpoolerFailure(CurrentMachineSettings()->Value(key));
  if (!failure) return ERROR_SUCCESS;
  // A failure without a count never touches the store, so it works even when the store cannot be
  // read.
  if (!failure->count) return failure->error;

  std::string path, text, error;
  if (!MachineStorePath(kFailureCountsStore, &path, &error)) return RPC_S_SERVER_UNAVAILABLE;
  StoreLock lock(path);
  std::map<std::string, DWORD> counts;
  if (!lock.held(&error) || !ReadStore(path, kMaxFailureCountsSize, &text, &error) ||
      !ParseFailureCounts(text, &counts, &error)) {
    return RPC_S_SERVER_UNAVAILABLE;
  }
  // A function not yet listed starts at 0. With a count of 2, the first two calls raise it to 1
  // and 2 and fail; the third finds 2 and runs, with nothing written.
  DWORD& used = counts[std::string(function)];
  if (used >= *failure->count) return ERROR_SUCCESS;
  ++used;
  // The use is recorded before the error is given; if the write fails, the call still fails, but
  // with the store's error.
  if (!ReplaceFile(path, FailureCountsText(counts), &error)) return RPC_S_SERVER_UNAVAILABLE;
  return failure->error;
}

}  // namespace kq

namespace kq {

bool ForgetFailureCount(std::string_view function, std::string* error) {
  std::string path, text;
  if (!MachineStorePath(kFailureCountsStore, &path, error)) return false;
  StoreLock lock(path);
  std::map<std::string, DWORD> counts;
  if (!lock.held(error) || !ReadStore(path, kMaxFailureCountsSize, &text, error) ||
      !ParseFailureCounts(text, &counts, error)) {
    return false;
  }
  // Nothing recorded is already the wanted state, so the file is not rewritten.
  if (counts.erase(std::string(function)) == 0) return true;
  return ReplaceFile(path, FailureCountsText(counts), error);
}

}  // namespace kq
