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

// Whether the two surely name different folders: both are drive paths and
// differ as the file system finds them. "C:\PROGRA~1\x" or "C:/x" names the
// folder that "C:\Program Files\x" or "C:\x" does.
bool OtherFolders(const char* one, const char* other) {
  PathBuffer one_found;
  PathBuffer other_found;
  return LongFolderPath(one, one_found) && LongFolderPath(other, other_found) &&
         !(IsSameOrBelow(one_found, other_found) && IsSameOrBelow(other_found, one_found));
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
    // backslash. Setup installs only into a drive path: any other is no
    // folder of an installation to remove.
    char* last_backslash = std::strrchr(setup_path, '\\');
    if (!last_backslash || last_backslash == setup_path) continue;
    *last_backslash = '\0';
    if (!NormalFolderPath(setup_path, earlier->folder)) continue;
    PathBuffer created;
    if (ReadStoredString(root, kProductKey, kCreatedFolderValue, created, sizeof created)) {
      NormalFolderPath(created, earlier->created_folder);
    }
    break;
  }
  earlier->present = driver_found || earlier->folder[0] != '\0';
}

void RemoveEarlierFolder(const InstallContext& context, const EarlierInstall& earlier) {
  // Only a folder known to be another: in the new one, the programs are the
  // ones just installed.
  if (!OtherFolders(earlier.folder, context.install_folder)) return;
  RemoveInstallFolder(context, earlier.folder, earlier.created_folder);
}

void KeepEarlierCreatedFolder(InstallContext& context, const EarlierInstall& earlier) {
  // Compared as the file system finds them, then spelled as the install
  // folder is: removal walks up that spelling (RemoveEmptyFolders).
  PathBuffer folder;
  PathBuffer folder_found;
  PathBuffer kept_found;
  if (earlier.created_folder[0] == '\0' || !NormalFolderPath(context.install_folder, folder) ||
      !LongFolderPath(folder, folder_found) ||
      !LongFolderPath(earlier.created_folder, kept_found) || std::strlen(kept_found) <= 3 ||
      !IsSameOrBelow(folder_found, kept_found)) {
    return;
  }
  // A part of the long form stands for one of the normal form: the kept
  // folder is the install folder cut to as many parts.
  PathBuffer kept;
  CopyCut(kept, sizeof kept, folder);
  size_t parts = 0;
  for (const char* at = kept_found; *at != '\0'; ++at) parts += *at == '\\';
  // The backslash after the last of those parts, if any.
  char* end = kept;
  for (size_t part = 0; part <= parts && end; ++part) end = std::strchr(end + 1, '\\');
  if (end) *end = '\0';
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
    DeleteSpoolerCopies(removal);
    RemoveInstallFolder(removal, removal.install_folder, removal.created_folder);
    RemoveInstallFolder(removal, earlier.folder, earlier.created_folder);
  }
  const bool entry_goes = printer_gone || !UninstallerIn(earlier.folder);
  if (entry_goes) {
    DeleteRegistration(removal);
    RemoveOldShortcuts();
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
