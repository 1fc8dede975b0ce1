#include "install/setup/earlier_install.h"

#include <cstring>
#include <string>

#include "install/common/error_report.h"
#include "install/common/folders.h"
#include "install/common/printer_removal.h"
#include "install/common/product_names.h"
#include "install/common/product_removal.h"
#include "install/common/registry_routines.h"
#include "install/common/shortcuts.h"
#include "platform/files/file_system.h"
#include "platform/shell/special_folders.h"

namespace kq_setup {
namespace {

using namespace kq_install;

constexpr char kRemovedNote[] =
    "\n\nSetup could not finish replacing the installed Kovra Quillet and has removed it: its "
    "printer, driver, programs, registration and Start-menu shortcut are gone. Run Setup again "
    "to install Kovra Quillet.";
constexpr char kPrinterKeptNote[] =
    "\n\nRemoving the installed Kovra Quillet was cancelled: its printer and driver stay.";
constexpr char kEntryRemovedNote[] =
    " Its registration and Start-menu shortcut, which named an uninstall program that is gone, "
    "have been removed.";

bool SameFolder(const char* one, const char* other) {
  return IsSameOrBelow(one, other) && IsSameOrBelow(other, one);
}

bool UninstallerIn(const char* folder) {
  PathBuffer path;
  return folder[0] != '\0' && FormatBounded(path, sizeof path, "%s\\uninstall.exe", folder) &&
         GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void FindEarlierInstall(bool driver_found, EarlierInstall* earlier) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    PathBuffer setup_path;
    if (!ReadStoredString(root, kProductKey, kSetupPathValue, setup_path, sizeof setup_path)) {
      continue;
    }
    // As uninstall reads it: the folder is what stands before the last
    // backslash.
    char* last_backslash = std::strrchr(setup_path, '\\');
    if (!last_backslash || last_backslash == setup_path) continue;
    *last_backslash = '\0';
    std::strcpy(earlier->folder, setup_path);
    ReadStoredString(root, kProductKey, kCreatedFolderValue, earlier->created_folder,
                     sizeof earlier->created_folder);
    break;
  }
  earlier->present = driver_found || earlier->folder[0] != '\0';
}

void RemoveEarlierFolder(const InstallContext& context, const EarlierInstall& earlier) {
  if (earlier.folder[0] == '\0' || SameFolder(earlier.folder, context.install_folder)) return;
  RemoveInstallFolder(context, earlier.folder, earlier.created_folder);
}

void KeepEarlierCreatedFolder(InstallContext& context, const EarlierInstall& earlier) {
  const char* kept = earlier.created_folder;
  if (kept[0] == '\0' || !IsSameOrBelow(context.install_folder, kept)) return;
  // Both lie on the install folder's path: the outer one is the one to keep.
  if (context.created_folder[0] == '\0' || IsSameOrBelow(context.created_folder, kept)) {
    CopyCut(context.created_folder, sizeof context.created_folder, kept);
  }
}

void CompleteRemoval(const InstallContext& context, const EarlierInstall& earlier) {
  const std::string cause = ProgramErrorText();
  InstallContext removal = context;
  removal.progress_state = kPrinterAdded;
  const bool printer_gone = RollbackInstall(removal) != 0;
  if (printer_gone) {
    DeleteProductFiles(removal);
    RemoveInstallFolder(removal, removal.install_folder, removal.created_folder);
    if (earlier.folder[0] != '\0') {
      RemoveInstallFolder(removal, earlier.folder, earlier.created_folder);
    }
  }
  const bool entry_goes = printer_gone || !UninstallerIn(earlier.folder);
  if (entry_goes) {
    DeleteRegistration(removal);
    DeleteShortcuts(removal);
    RemoveStartMenuFolder(CSIDL_COMMON_PROGRAMS);
    RemoveStartMenuFolder(CSIDL_PROGRAMS);
  }
  std::string text = cause;
  if (printer_gone) {
    text += kRemovedNote;
  } else {
    text += kPrinterKeptNote;
    if (entry_goes) text += kEntryRemovedNote;
  }
  SetErrorText(text.c_str());
}

}  // namespace kq_setup
