#include "install/setup/product_files.h"

#include <iterator>

#include "install/common/addin_exports.h"
#include "install/common/error_report.h"
#include "install/common/folders.h"
#include "install/common/product_names.h"
#include "install/common/registry_routines.h"
#include "install/common/shortcuts.h"
#include "install/common/system_probe.h"
#include "install/common/writable_files.h"
#include "install/setup/media_files.h"
#include "install/setup/setup_state.h"
#include "platform/files/file_system.h"
#include "platform/shell/special_folders.h"
#include "platform/user/dialog_box.h"

namespace kq_setup {
namespace {

using namespace kq_install;

constexpr char kAddinPrompt[] =
    "Installation might not be complete. \nPlease close the Microsoft Word program and try "
    "again, \nor click 'CANCEL' to quit.";

struct ProductFile {
  const char* source;
  const char* target_format;  // "%s" the folder it goes to
  bool into_driver_folder;
  const char* tag;
  bool essential;  // the product's programs, which the registration names
};

// The file's destination; false when it does not fit.
bool TargetOf(const InstallContext& context, const ProductFile& file, PathBuffer target) {
  const char* folder = file.into_driver_folder ? context.driver_directory : context.install_folder;
  return FormatBounded(target, kPathCapacity, file.target_format, folder);
}

bool CopyProductFile(const InstallContext& context, const ProductFile& file) {
  PathBuffer source;
  PathBuffer target;
  if (!FormatBounded(source, sizeof source, "%s\\%s", context.source_folder, file.source) ||
      !TargetOf(context, file, target)) {
    ReportError(file.tag, ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (CopyWritable(source, target)) return true;
  ReportError(file.tag, 0);
  return false;
}

// Takes back the first `count` files, copied by this run, and the folders
// made for them when that leaves them empty.
void RemoveCopies(const InstallContext& context, const ProductFile* files, size_t count) {
  for (size_t index = 0; index < count; ++index) {
    PathBuffer target;
    if (TargetOf(context, files[index], target)) DeleteWritable(target);
  }
  RemoveEmptyFolders(context.install_folder, context.created_folder);
}

void WriteText(const char* key, const char* name, const char* text) {
  WriteRegistryValue(HKEY_LOCAL_MACHINE, key, name, text, REG_SZ);
}

}  // namespace

FilesCopied CopyProductFiles(InstallContext& context) {
  OutermostMissingFolder(context.install_folder, context.created_folder);
  if (!MakeDirectoryPath(context.install_folder)) {
    ReportError("CreateDir3", 0);
    RemoveEmptyFolders(context.install_folder, context.created_folder);
    return FilesCopied::kProgramMissing;
  }
  BOOL wow64 = 0;
  IsWow64(&wow64);
  const ProductFile files[] = {
      {kUninstallSource, "%s\\uninstall.exe", false, "CopyFile_7", true},
      {wow64 ? "KVX_ProxyProcess64.exe" : "KVX_ProxyProcess.exe", "%s\\3\\KVX_ProxyProcess.exe",
       true, "CopyFile_8", false},
      {"kvdfcjk.bin", "%s\\3\\kvdfcjk.bin", true, "CopyFile_9", false},
      {kConverterSource, "%s\\Mervane.exe", false, "CopyFile_11", true},
  };
  FilesCopied copied = FilesCopied::kAll;
  for (size_t index = 0; index < std::size(files); ++index) {
    if (CopyProductFile(context, files[index])) continue;
    if (files[index].essential) {
      RemoveCopies(context, files, index);
      return FilesCopied::kProgramMissing;
    }
    // The product still works without it: the user is told, and the
    // programs after it are copied all the same.
    ShowSetupMessage(context.owner, nullptr);
    copied = FilesCopied::kDataMissing;
  }
  return copied;
}

int WriteRegistration(const InstallContext& context) {
  char setup_path[MAX_PATH + 1];
  if (FormatBounded(setup_path, sizeof setup_path, "%s\\", context.install_folder)) {
    WriteText(kProductKey, kSetupPathValue, setup_path);
  }
  // What uninstall may remove beyond the install folder; nothing when the
  // folder's parents were all there before.
  if (context.created_folder[0] != '\0') {
    WriteText(kProductKey, kCreatedFolderValue, context.created_folder);
  }
  WriteText(kProductKey, "BtnShowWd", "1");
  WriteText(kUninstallKey, "DisplayName", kPrinterName);
  PathBuffer uninstaller;
  char quoted[MAX_PATH + 2];
  const bool fits =
      FormatBounded(uninstaller, sizeof uninstaller, "%s\\uninstall.exe", context.install_folder);
  // Quoted, so that a command line with blanks names the whole path.
  if (fits && FormatBounded(quoted, sizeof quoted, "\"%s\"", uninstaller)) {
    WriteText(kUninstallKey, "UninstallString", quoted);
  }
  if (fits) {
    WriteText(kUninstallKey, "DisplayIcon", uninstaller);
    WriteText(kUninstallKey, "UninstallPath", uninstaller);
  }
  WriteText(kUninstallKey, "Publisher", "Kovra Corporation");
  WriteText(kUninstallKey, "DisplayVersion", "1,0,0,1202");
  return 1;
}

LSTATUS DeleteProductKeys() {
  DeleteRegistryTree(HKEY_CURRENT_USER, kProductKey);
  return DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
}

void CreateUninstallShortcut(const InstallContext& context) {
  PathBuffer programs;
  PathBuffer folder;
  PathBuffer link;
  PathBuffer target;
  if (!ProgramsFolderPath(context.all_users ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS, programs) ||
      !FormatBounded(folder, sizeof folder, "%s\\%s", programs, kStartMenuFolder) ||
      !FormatBounded(link, sizeof link, "%s\\Uninstall.lnk", folder) ||
      !FormatBounded(target, sizeof target, "%s\\uninstall.exe", context.install_folder)) {
    return;
  }
  MakeDirectoryPath(folder);
  CreateShellLink(link, target, "Kovra Quillet Uninstall");
}

int RegisterWordAddin(const InstallContext& context) {
  PathBuffer source;
  PathBuffer target;
  if (!FormatBounded(source, sizeof source, "%s\\kvc_wordaddin.dll", context.source_folder) ||
      !FormatBounded(target, sizeof target, "%s\\kvc_wordaddin.dll", context.install_folder)) {
    ReportError("RegServ2", ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  while (!CopyWritable(source, target)) {
    ReportError("RegServ2", 0);
    if (MessageBoxA(context.owner, kAddinPrompt, kMessageCaption, MB_OKCANCEL | MB_SETFOREGROUND) !=
        IDOK) {
      return 0;
    }
  }
  if (CallAddinExport(target, 1)) return 1;
  ReportError("DllRegisterServer", 0);
  return 0;
}

}  // namespace kq_setup
