#include "install/setup/printer_install.h"

#include <cstring>
#include <string>
#include <vector>

#include "install/common/error_report.h"
#include "install/common/printer_removal.h"
#include "install/common/product_names.h"
#include "install/common/system_probe.h"
#include "install/common/writable_files.h"
#include "install/setup/media_files.h"
#include "platform/files/file_system.h"
#include "platform/modules/module_table.h"
#include "platform/processes/sleep.h"
#include "platform/spooler/spooler_admin.h"

namespace kq_setup {
namespace {

using namespace kq_install;

using XcvDataCall = BOOL (*)(HANDLE, LPCWSTR, const BYTE*, DWORD, BYTE*, DWORD, LPDWORD, LPDWORD);

constexpr char kNoAdministrator[] =
    "Error happened to Kovra Quillet, installation might not be complete.\nMake sure you have "
    "the administrative privilege.";

// The spooler's calls take writable strings.
template <size_t size>
char* Writable(char (&copy)[size], const char (&text)[size]) {
  std::memcpy(copy, text, size);
  return copy;
}

// Copies a source file into a folder under a new name; false with the
// failure reported under `tag`.
bool CopyDriverFile(const InstallContext& context, const char* source_name, const char* target_name,
                    const char* tag) {
  PathBuffer source;
  PathBuffer target;
  if (!FormatBounded(source, sizeof source, "%s\\%s", context.source_folder, source_name) ||
      !FormatBounded(target, sizeof target, "%s\\%s", context.driver_directory, target_name)) {
    ReportError(tag, ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (CopyWritable(source, target)) return true;
  ReportError(tag, 0);
  return false;
}

// Calls `act` with the path of each copy of the driver's files that the
// spooler makes in the folder "3" when the driver is added.
template <typename Action>
void ForEachSpoolerCopy(const InstallContext& context, Action act) {
  for (const char* name : {kDriverFile, kConfigFile, kDataFile}) {
    PathBuffer path;
    if (FormatBounded(path, sizeof path, "%s\\3\\%s", context.driver_directory, name)) act(path);
  }
}

// The spooler replaces its own copies when the driver is added; a copy left
// read-only by an earlier installation would refuse it.
void ClearSpoolerCopies(const InstallContext& context) {
  ForEachSpoolerCopy(context, [](const char* path) { ClearReadOnly(path); });
}

// The spooler's copies are the driver's, and go with it.
void DeleteSpoolerCopies(const InstallContext& context) {
  ForEachSpoolerCopy(context, [](const char* path) { DeleteWritable(path); });
}

}  // namespace

void RollBackPrinterSteps(const InstallContext& context) {
  const std::string cause = ProgramErrorText();
  const bool driver_added = context.progress_state >= kDriverAdded;
  if (RollbackInstall(context) && driver_added) DeleteSpoolerCopies(context);
  SetErrorText(cause.c_str());
}

char* DriverEnvironment() {
  static char x86[sizeof kX86Environment];
  BOOL wow64 = 0;
  IsWow64(&wow64);
  return wow64 ? nullptr : Writable(x86, kX86Environment);
}

int FindProductDriver(const InstallContext& context) {
  char* environment = DriverEnvironment();
  DWORD needed = 0;
  DWORD count = 0;
  if (EnumPrinterDriversA(nullptr, environment, 3, nullptr, 0, &needed, &count)) return 0;
  std::vector<BYTE> buffer;
  if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) buffer.resize(needed);
  if (buffer.empty() ||
      !EnumPrinterDriversA(nullptr, environment, 3, buffer.data(), needed, &needed, &count)) {
    ReportError("EnumPrinterDrivers", 0);
    return 0;
  }
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  for (DWORD index = 0; index < count; ++index) {
    if (drivers[index].pName && std::strcmp(drivers[index].pName, kDriverName) == 0) return 1;
  }
  return 0;
}

int AddPrinterPort(InstallContext& context) {
  HMODULE winspool = LoadLibraryA("winspool.drv");
  if (!winspool) {
    ReportError("winspool", 0);
    return 0;
  }
  const auto xcv_data = kq::ExportAs<XcvDataCall>(GetProcAddress(winspool, "XcvDataW"));
  if (!xcv_data) {
    ReportError("KV_XcvData_2", 0);
    FreeLibrary(winspool);
    return 0;
  }
  char monitor_name[sizeof kPortMonitor];
  PRINTER_DEFAULTSA access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE monitor = nullptr;
  if (!OpenPrinterA(Writable(monitor_name, kPortMonitor), &monitor, &access)) {
    SetErrorText(kNoAdministrator);
    FreeLibrary(winspool);
    return 0;
  }
  BYTE output[4] = {};
  DWORD needed = 0;
  DWORD status = 0;
  const BOOL called = xcv_data(monitor, u"AddPort", reinterpret_cast<const BYTE*>(kPortName),
                               sizeof kPortName, output, 0, &needed, &status);
  ClosePrinter(monitor);
  int added = 0;
  if (!called) {
    ReportError("XcvData_1", 0);
  } else if (status != ERROR_SUCCESS && status != ERROR_ALREADY_EXISTS) {
    SetLastError(status);
    ReportError("XcvData_2", 0);
  } else {
    context.progress_state = kPortAdded;
    added = 1;
  }
  FreeLibrary(winspool);
  return added;
}

int AddProductDriver(InstallContext& context) {
  context.progress_state = kDriverFilesCopying;
  BOOL wow64 = 0;
  IsWow64(&wow64);
  if (!CopyDriverFile(context, DriverSource(wow64), kDriverFile, "CopyFile_1") ||
      !CopyDriverFile(context, ConfigSource(wow64), kConfigFile, "CopyFile_2") ||
      !CopyDriverFile(context, kDriverDataSource, kDataFile, "CopyFile_0")) {
    RollBackPrinterSteps(context);
    return 0;
  }
  char name[sizeof kDriverName];
  char driver[sizeof kDriverFile];
  char data[sizeof kDataFile];
  char config[sizeof kConfigFile];
  char no_help_file[1] = {};
  char no_dependent_files[2] = {};  // a list that ends in two NULs
  char no_data_type[1] = {};
  DRIVER_INFO_3A info{};
  info.cVersion = 3;
  info.pName = Writable(name, kDriverName);
  info.pEnvironment = DriverEnvironment();
  info.pDriverPath = Writable(driver, kDriverFile);
  info.pDataFile = Writable(data, kDataFile);
  info.pConfigFile = Writable(config, kConfigFile);
  info.pHelpFile = no_help_file;
  info.pDependentFiles = no_dependent_files;
  info.pDefaultDataType = no_data_type;
  ClearSpoolerCopies(context);
  Sleep(500);
  if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) {
    ReportError("AddPrinterDriver", 0);
    RollBackPrinterSteps(context);
    return 0;
  }
  context.progress_state = kDriverAdded;
  return 1;
}

int AddVirtualPrinter(InstallContext& context) {
  char printer_name[sizeof kPrinterName];
  HANDLE printer = nullptr;
  if (OpenPrinterA(Writable(printer_name, kPrinterName), &printer, nullptr)) {
    ClosePrinter(printer);
    context.progress_state = kPrinterAdded;
    return 1;
  }
  char port[sizeof kPortNameA];
  char driver[sizeof kDriverName];
  char processor[] = "WinPrint";
  char data_type[] = "RAW";
  PRINTER_INFO_2A info{};
  info.pPrinterName = printer_name;
  info.pPortName = Writable(port, kPortNameA);
  info.pDriverName = Writable(driver, kDriverName);
  info.pPrintProcessor = processor;
  info.pDatatype = data_type;
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!printer) {
    ReportError("AddPrinter", 0);
    RollBackPrinterSteps(context);
    return 0;
  }
  ClosePrinter(printer);
  context.progress_state = kPrinterAdded;
  return 1;
}

}  // namespace kq_setup
