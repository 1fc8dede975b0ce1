/*
 * Deletes the product's printers, driver and driver files, asking the user to retry or cancel when
 * a printer or the driver will not go. RollbackInstall picks its steps by the progress state and
 * takes them in order of dependence: printers use the driver and the driver uses the files, so
 * users go before what they use. A cancel returns 0 and skips the steps after it.
 */
#include "install/common/printer_removal.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "install/common/error_report.h"
#include "install/common/product_names.h"
#include "install/common/writable_files.h"
#include "platform/files/file_system.h"
#include "platform/spooler/spooler_admin.h"
#include "platform/user/dialog_box.h"

namespace kq_install {
namespace {

constexpr char kCannotOpenTag[] = "%s can not be opened";
constexpr char kCannotOpenPrompt[] =
    "Cannot open %s. \nPlease close all the applications that may be using the printer and try "
    "again, \nor click 'CANCEL' to quit.";
constexpr char kCannotDeleteTag[] = "%s can not be deleted";
constexpr char kCannotDeletePrompt[] =
    "Can't delete %s. \nPlease close all the applications that may be using the printer and try "
    "again, \nor click 'CANCEL' to quit.";
constexpr char kDriverPrompt[] =
    "Can't delete Kovra PDF Driver. \nPlease close all the programs that may be using the printer "
    "and try again, \nor click 'CANCEL' to quit.";

// Reports the failure under a tag naming the context's printer and asks
// whether to try again.
bool RetryPrinter(const InstallContext& context, const char* tag_format,
                  const char* prompt_format) {
  // Saved first, since the formatting below may change the last error before ReportError gets it.
  const DWORD error = GetLastError();
  char tag[MAX_PATH];
  char prompt[512];
  std::snprintf(tag, sizeof tag, tag_format, context.printer_name);
  std::snprintf(prompt, sizeof prompt, prompt_format, context.printer_name);
  ReportError(tag, error);
  return MessageBoxA(context.owner, prompt, kMessageCaption, MB_OKCANCEL | MB_SETFOREGROUND) ==
         IDOK;
}

// The local printers at level 2; empty when they cannot be listed.
std::vector<BYTE> ListPrinters(DWORD* count) {
  DWORD needed = 0;
  *count = 0;
  // Called without a buffer, this is expected to fail when there are printers; it serves to put
  // the required size into needed.
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, count);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 ||
      !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, count)) {
    *count = 0;
    buffer.clear();
  }
  return buffer;
}

// 0 when the user cancelled; the printer is deleted otherwise.
int DeleteOnePrinter(const InstallContext& context, char* name) {
  HANDLE printer = nullptr;
  // Deleting through the handle needs administer access, which has to be asked for when the
  // printer is opened.
  PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  while (!OpenPrinterA(name, &printer, &access)) {
    if (!RetryPrinter(context, kCannotOpenTag, kCannotOpenPrompt)) return 0;
  }
  while (!DeletePrinter(printer)) {
    if (!RetryPrinter(context, kCannotDeleteTag, kCannotDeletePrompt)) {
      // The handle is still open after a failed deletion, so the cancel path closes it too.
      ClosePrinter(printer);
      return 0;
    }
  }
  ClosePrinter(printer);
  return 1;
}

void DeleteDriverFile(const InstallContext& context, const char* name) {
  PathBuffer path;
  // A path that does not fit is skipped, and a file that stays behind does not make the rollback
  // fail.
  if (FormatBounded(path, sizeof path, "%s\\%s", context.driver_directory, name)) {
    DeleteWritable(path);
  }
}

}  // namespace

int DeletePrintersUsingDriver(const InstallContext& context) {
  DWORD count = 0;
  // A snapshot, so deletions do not disturb the loop. It also holds the strings that the records
  // point to, so it must outlive their use.
  std::vector<BYTE> listing = ListPrinters(&count);
  const auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(listing.data());
  for (DWORD index = 0; index < count; ++index) {
    const PRINTER_INFO_2A& printer = printers[index];
    if (!printer.pDriverName || std::strcmp(printer.pDriverName, kDriverName) != 0) continue;
    if (!DeleteOnePrinter(context, printer.pPrinterName)) return 0;
  }
  return 1;
}

int DeleteProductDriver(const InstallContext& context) {
  // The call takes a non-const name and so gets a writable copy; sizeof counts the NUL as well.
  char driver_name[sizeof kDriverName];
  std::memcpy(driver_name, kDriverName, sizeof kDriverName);
  while (!DeletePrinterDriverA(nullptr, nullptr, driver_name)) {
    const DWORD error = GetLastError();
    if (error == ERROR_UNKNOWN_PRINTER_DRIVER) break;
    ReportError("Kovra Quillet can't be deleted", error);
    if (MessageBoxA(context.owner, kDriverPrompt, kMessageCaption,
                    MB_OKCANCEL | MB_SETFOREGROUND) != IDOK) {
      return 0;
    }
  }
  return 1;
}

int RollbackInstall(const InstallContext& context) {
  // State 3 skips the printers, then deletes the driver and the files; state 2 deletes the files
  // alone; states 0 and 1 reach the default and delete nothing.
  switch (context.progress_state) {
    case kPrinterAdded:
      if (!DeletePrintersUsingDriver(context)) return 0;
      [[fallthrough]];
    case kDriverAdded:
      if (!DeleteProductDriver(context)) return 0;
      [[fallthrough]];
    case kDriverFilesCopying:
      for (const char* name : {kDataFile, kConfigFile, kDriverFile})
        DeleteDriverFile(context, name);
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace kq_install
