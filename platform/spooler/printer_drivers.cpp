// Printer drivers: their directories, listing, adding and deleting.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/spooler/driver_environment.h"
#include "platform/spooler/printer_packing.h"
#include "platform/spooler/spooler_admin.h"
#include "platform/spooler/spooler_call.h"
#include "platform/spooler/spooler_store.h"
#include "platform/text/ansi_text.h"

namespace {

using kq::DriverRecord;
using kq::FailSpoolerCall;
using kq::SpoolerStore;

// Null and empty look alike in the result; a caller to whom they differ must test the pointer
// itself.
std::u16string WideOrEmpty(LPCSTR text) { return text ? kq::WideFromAnsi(text) : u""; }

// The environment an A call names: ERROR_INVALID_ENVIRONMENT when unknown.
DWORD ResolveAnsiEnvironment(LPCSTR name, std::u16string_view* environment) {
  const std::u16string wide = WideOrEmpty(name);
  const std::optional<std::u16string_view> known =
      kq::ResolveEnvironment(name ? wide.c_str() : nullptr);
  if (!known) return ERROR_INVALID_ENVIRONMENT;
  *environment = *known;
  return ERROR_SUCCESS;
}

// What the calls on an environment's drivers check first: the server, the
// level, an injected failure and the environment.
DWORD BeginDriverCall(std::string_view function, LPCSTR server, DWORD level, DWORD served_level,
                      LPCSTR environment, std::u16string_view* resolved) {
  // The order decides which error a call with several mistakes gets. A wrong server or level is
  // refused before BeginSpoolerCall is reached.
  if (!kq::IsLocalServer(server)) return ERROR_INVALID_NAME;
  if (level != served_level) return ERROR_INVALID_LEVEL;
  if (const DWORD refused = kq::BeginSpoolerCall(function, false)) return refused;
  return ResolveAnsiEnvironment(environment, resolved);
}

// A driver's texts in ANSI, converted once so that EnumPrinterDriversA measures and packs the very
// same strings.
struct DriverTexts {
  std::string name, environment, driver_path, data_file, config_file, help_file, dependent_files,
      default_datatype;

  // The record keeps dependent files with a NUL between names. One more NUL goes after the last
  // name here, so that the string's own terminator forms the closing empty name; a driver without
  // such files gets an empty string.
  explicit DriverTexts(const DriverRecord& driver)
      : name(kq::AnsiFromWide(driver.name)),
        environment(kq::AnsiFromWide(driver.environment)),
        driver_path(kq::AnsiFromWide(driver.driver_path)),
        data_file(kq::AnsiFromWide(driver.data_file)),
        config_file(kq::AnsiFromWide(driver.config_file)),
        help_file(kq::AnsiFromWide(driver.help_file)),
        // A list of names ends in an empty one.
        dependent_files(kq::AnsiFromWide(driver.dependent_files) +
                        (driver.dependent_files.empty() ? "" : std::string(1, '\0'))),
        default_datatype(kq::AnsiFromWide(driver.default_datatype)) {}

  // EnumPrinterDriversA sums its buffer size over this list, so each text it packs must be in it,
  // or the strings would run past the measured size. The pointers lead into this object and end
  // with it.
  std::vector<const std::string*> All() const {
    return {&name,        &environment, &driver_path,     &data_file,
            &config_file, &help_file,   &dependent_files, &default_datatype};
  }
};

// The names of a NUL-separated list that ends in an empty name.
std::vector<std::string> SplitFileList(LPCSTR list) {
  std::vector<std::string> names;
  // "a", NUL, "bc", NUL, NUL gives two names: steps of 2 and 3 characters reach the empty name.
  // Nothing else ends the loop, so the list must have that closing name. A null list gives no
  // names.
  for (const char* name = list; name && *name; name += std::strlen(name) + 1) {
    names.emplace_back(name);
  }
  return names;
}

// A colon counts too, so a name with a drive letter is taken as given.
bool IsBareName(const std::string& name) { return name.find_first_of("\\/:") == std::string::npos; }

std::string FinalPart(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool IsFile(const std::string& path) {
  // A folder of that name does not count, so CopyDriverFiles answers it with ERROR_FILE_NOT_FOUND.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Copies the driver's files into the folder "3" of its directory; the
// record then names the copies. Every file is looked for before any is
// copied, so that a missing one changes nothing.
DWORD CopyDriverFiles(const DRIVER_INFO_3A& given, DriverRecord* driver) {
  // driver->environment must already hold the resolved spelling, as DriverDirectory compares
  // exactly.
  const std::string directory = kq::DriverDirectory(driver->environment);
  const std::string version_folder = directory + "\\3";
  struct FileField {
    LPCSTR given;
    std::u16string* recorded;
  };
  const FileField fields[] = {{given.pDriverPath, &driver->driver_path},
                              {given.pDataFile, &driver->data_file},
                              {given.pConfigFile, &driver->config_file},
                              {given.pHelpFile, &driver->help_file}};
  std::vector<std::pair<std::string, std::u16string*>> sources;  // null: a dependent file
  for (const FileField& field : fields) {
    // A null or empty field is skipped, and its text in the record stays empty.
    if (field.given && field.given[0]) sources.emplace_back(field.given, field.recorded);
  }
  for (std::string& name : SplitFileList(given.pDependentFiles)) {
    sources.emplace_back(std::move(name), nullptr);
  }
  for (auto& [source, recorded] : sources) {
    // A bare name means a file in the environment's driver directory. `source` is a reference, so
    // the full path is kept for the copying loop.
    if (IsBareName(source)) source = directory + "\\" + source;
    if (!IsFile(source)) return ERROR_FILE_NOT_FOUND;
  }
  // A folder "3" left by an earlier driver is no error. CreateDirectoryA makes only the last
  // level, so the driver directory itself must exist.
  if (!CreateDirectoryA(version_folder.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return GetLastError();
  }
  for (const auto& [source, recorded] : sources) {
    const std::string target = version_folder + "\\" + FinalPart(source);
    // FALSE lets the copy replace a file of the same name, so a driver can be added again over its
    // earlier files.
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) return GetLastError();
    const std::u16string wide_target = kq::WideFromAnsi(target);
    if (recorded) {
      *recorded = wide_target;
    } else {
      // The NUL goes before each name but the first: two files give "a", NUL, "b". DriverTexts
      // adds the closing one.
      if (!driver->dependent_files.empty()) driver->dependent_files += u'\0';
      driver->dependent_files += wide_target;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

BOOL GetPrinterDriverDirectoryA(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer,
                                DWORD buffer_size, LPDWORD needed) {
  if (!needed) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  std::u16string_view resolved;
  if (const DWORD refused =
          BeginDriverCall("GetPrinterDriverDirectoryA", name, level, 1, environment, &resolved)) {
    return FailSpoolerCall(refused);
  }
  const std::string directory = kq::DriverDirectory(resolved);
  *needed = static_cast<DWORD>(directory.size() + 1);
  // *needed is already set, so a call without a buffer learns the size: for x86, 40 characters and
  // the NUL make 41.
  if (!buffer || buffer_size < *needed) return FailSpoolerCall(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return TRUE;
}

BOOL EnumPrinterDriversA(LPSTR name, LPSTR environment, DWORD level, LPBYTE buffer,
                         DWORD buffer_size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  std::u16string_view resolved;
  if (const DWORD refused =
          BeginDriverCall("EnumPrinterDriversA", name, level, 3, environment, &resolved)) {
    return FailSpoolerCall(refused);
  }
  // Works in two passes: the first converts and measures the matching drivers, the second fills
  // the buffer, with the array of records in front and their strings behind it.
  SpoolerStore store;
  const DWORD status = kq::ReadSpooler(&store);
  if (status != ERROR_SUCCESS) return FailSpoolerCall(status);

  std::vector<DriverTexts> texts;
  size_t size = 0;
  for (const DriverRecord* driver : store.drivers()) {
    // An exact comparison is enough, because AddPrinterDriverA stores the resolved spelling.
    if (driver->environment != resolved) continue;
    texts.emplace_back(*driver);
    size += sizeof(DRIVER_INFO_3A);
    for (const std::string* text : texts.back().All()) size += kq::PackedBytes(*text);
  }
  // Comes before the packing, which does no size checks of its own here.
  const DWORD checked = kq::CheckListBuffer(size, buffer, buffer_size, needed, returned);
  if (checked != ERROR_SUCCESS) return FailSpoolerCall(checked);

  // With two drivers the strings begin 2 * sizeof(DRIVER_INFO_3A) bytes into the buffer.
  kq::PackedStrings<char> strings(buffer + texts.size() * sizeof(DRIVER_INFO_3A));
  for (size_t i = 0; i < texts.size(); ++i) {
    DRIVER_INFO_3A record{};
    record.cVersion = 3;
    record.pName = strings.Put(texts[i].name);
    record.pEnvironment = strings.Put(texts[i].environment);
    record.pDriverPath = strings.Put(texts[i].driver_path);
    record.pDataFile = strings.Put(texts[i].data_file);
    record.pConfigFile = strings.Put(texts[i].config_file);
    record.pHelpFile = strings.Put(texts[i].help_file);
    record.pDependentFiles = strings.Put(texts[i].dependent_files);
    record.pDefaultDataType = strings.Put(texts[i].default_datatype);
    // Built aside and copied in, since a byte buffer need not be aligned for the structure.
    std::memcpy(buffer + i * sizeof record, &record, sizeof record);
  }
  *returned = static_cast<DWORD>(texts.size());
  return TRUE;
}

BOOL AddPrinterDriverA(LPSTR name, DWORD level, LPBYTE info) {
  if (!kq::IsLocalServer(name)) return FailSpoolerCall(ERROR_INVALID_NAME);
  if (level != 3) return FailSpoolerCall(ERROR_INVALID_LEVEL);
  if (!info) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  if (const DWORD refused = kq::BeginSpoolerCall("AddPrinterDriverA", true)) {
    return FailSpoolerCall(refused);
  }
  DRIVER_INFO_3A given;
  // Copies the structure only; its pointers still lead to the caller's texts. `info` need not be
  // aligned.
  std::memcpy(&given, info, sizeof given);
  DriverRecord driver;
  driver.name = WideOrEmpty(given.pName);
  std::u16string_view environment;
  // The driver path is the one file that must be named; data, configuration and help files may be
  // missing.
  if (given.cVersion != 3 || driver.name.empty() || !given.pDriverPath || !given.pDriverPath[0]) {
    return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  }
  if (const DWORD refused = ResolveAnsiEnvironment(given.pEnvironment, &environment)) {
    return FailSpoolerCall(refused);
  }
  // Stores the resolved spelling, not the caller's, since listing and deleting look for that one.
  driver.environment = environment;
  driver.version = given.cVersion;
  driver.default_datatype = WideOrEmpty(given.pDefaultDataType);
  // The files are copied before the store is changed, so a failed copy records no driver.
  if (const DWORD refused = CopyDriverFiles(given, &driver)) return FailSpoolerCall(refused);
  const DWORD status =
      kq::ChangeSpooler([&driver](SpoolerStore& store) { return store.PutDriver(driver); });
  return status == ERROR_SUCCESS ? TRUE : FailSpoolerCall(status);
}

BOOL DeletePrinterDriverA(LPSTR name, LPSTR environment, LPSTR driver_name) {
  if (!kq::IsLocalServer(name)) return FailSpoolerCall(ERROR_INVALID_NAME);
  if (!driver_name) return FailSpoolerCall(ERROR_INVALID_PARAMETER);
  if (const DWORD refused = kq::BeginSpoolerCall("DeletePrinterDriverA", true)) {
    return FailSpoolerCall(refused);
  }
  std::u16string_view resolved;
  if (const DWORD refused = ResolveAnsiEnvironment(environment, &resolved)) {
    return FailSpoolerCall(refused);
  }
  const std::u16string wide_name = kq::WideFromAnsi(driver_name);
  // Lookup, use check and removal share one ChangeSpooler call, so all three work on the same
  // store.
  const DWORD status = kq::ChangeSpooler([&](SpoolerStore& store) -> DWORD {
    // Tested first, so that an unknown driver is reported as unknown and not as in use.
    if (!store.FindDriver(resolved, wide_name)) return ERROR_UNKNOWN_PRINTER_DRIVER;
    // Printers use the drivers of the machine's own environment.
    if (resolved == kq::OwnEnvironment() && store.IsDriverInUse(wide_name)) {
      return ERROR_PRINTER_DRIVER_IN_USE;
    }
    return store.RemoveDriver(resolved, wide_name);
  });
  return status == ERROR_SUCCESS ? TRUE : FailSpoolerCall(status);
}
