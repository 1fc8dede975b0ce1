/*
 * Removes the product in a fixed order and afterwards looks for what is still there.
 * RunUninstallSteps stores the driver directory in the context, and FilesLeft builds paths from
 * it, so FilesLeft must be given the same context after a run. Most steps return nothing that is
 * checked; the two lists of leftovers are what tells a complete removal from a partial one.
 */
#include "install/uninstall/uninstall_steps.h"

#include <string>
#include <vector>

#include "install/common/bounded_path.h"
#include "install/common/error_report.h"
#include "install/common/printer_removal.h"
#include "install/common/product_names.h"
#include "install/common/shortcuts.h"
#include "install/common/system_probe.h"
#include "platform/files/file_system.h"
#include "platform/shell/special_folders.h"
#include "platform/spooler/spooler_admin.h"

namespace kq_install {
namespace {

// Notes the path formed by `format` when the file is still there.
void NoteIfLeft(std::vector<std::string>& left, const char* format, const char* folder,
                const char* name) {
  PathBuffer path;
  // A path that does not fit the buffer is not noted, and neither is a file whose attributes
  // cannot be read.
  if (FormatBounded(path, sizeof path, format, folder, name) &&
      GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    left.emplace_back(path);
  }
}

// The driver directory of the x86 environment, or of the system's own
// under WOW64.
bool AskDriverDirectory(InstallContext& context) {
  // The call takes a writable string, so the constant is copied into an array of its own size.
  char x86[sizeof kX86Environment] = {};
  CopyCut(x86, sizeof x86, kX86Environment);
  // Stays 0 when IsWow64 sets nothing, and the x86 environment is then asked for.
  BOOL wow64 = 0;
  IsWow64(&wow64);
  DWORD needed = 0;
  if (GetPrinterDriverDirectoryA(nullptr, wow64 ? nullptr : x86, 1,
                                 reinterpret_cast<LPBYTE>(context.driver_directory),
                                 sizeof context.driver_directory, &needed)) {
    return true;
  }
  // Whatever the failed call left in the buffer must not pass for a directory.
  context.driver_directory[0] = '\0';
  return false;
}

}  // namespace

std::vector<std::string> FilesLeft(const InstallContext& context) {
  std::vector<std::string> left;
  for (const char* name : {kDataFile, kConfigFile, kDriverFile}) {
    NoteIfLeft(left, "%s\\%s", context.driver_directory, name);
  }
  for (const char* name : kInstalledPrograms) {
    NoteIfLeft(left, "%s\\%s", context.install_folder, name);
  }
  NoteIfLeft(left, "%s\\%s", context.install_folder, kWordAddin);
  for (const char* name : kSpoolerCopies) {
    NoteIfLeft(left, "%s\\3\\%s", context.driver_directory, name);
  }
  // The link is looked for in the common programs folder and in the user's own, whichever of them
  // setup used.
  for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
    PathBuffer link;
    if (SpecialFolderFilePath(csidl, kUninstallLink, link) &&
        GetFileAttributesA(link) != INVALID_FILE_ATTRIBUTES) {
      left.emplace_back(link);
    }
  }
  return left;
}

std::vector<std::string> RegistryKeysLeft() {
  std::vector<std::string> left;
  for (const RegistryKey& key : kRemovedKeys) {
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExA(key.root, key.subkey, 0, KEY_QUERY_VALUE, &opened);
    // Only a successful open yields a handle to close.
    if (status == ERROR_SUCCESS) RegCloseKey(opened);
    // A key that refuses to open may be there: only its absence is gone.
    if (status != ERROR_FILE_NOT_FOUND) {
      left.push_back(std::string(key.root_name) + "\\" + key.subkey);
    }
  }
  return left;
}

int RunUninstallSteps(InstallContext& context) {
  SetProgress(context, 0, "");
  // Comes first because the directory is needed later; when it fails, nothing has been removed
  // yet.
  if (!AskDriverDirectory(context)) {
    ReportError("GetPrinterDriverDirectory", 0);
    return 0;
  }
  SetProgress(context, 3, "");
  // This context has not been through an installation, so the state is set by hand before
  // RollbackInstall reads how far setup is taken to have come.
  context.progress_state = kPrinterAdded;
  // A cancelled printer removal stops here, before the registration, the shortcuts and the install
  // folder are touched.
  if (!RollbackInstall(context)) return 0;
  SetProgress(context, 4, "");
  DeleteRegistration(context);
  SetProgress(context, 5, "");
  DeleteShortcuts(context);
  SetProgress(context, 6, "");
  DeleteSpoolerCopies(context);
  SetProgress(context, 7, "");
  // The folders come from the context, filled before the run, so this step does not depend on the
  // registration deleted above.
  RemoveInstallFolder(context, context.install_folder, context.created_folder);
  SetProgress(context, 10, "");
  // Says that the steps ran to the end, not that each one succeeded; RemoveProduct therefore
  // checks the leftovers before it reports success.
  return 1;
}

}  // namespace kq_install
