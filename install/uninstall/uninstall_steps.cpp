#include "install/uninstall/uninstall_steps.h"

#include <string>
#include <vector>

#include "install/common/addin_exports.h"
#include "install/common/bounded_path.h"
#include "install/common/error_report.h"
#include "install/common/printer_removal.h"
#include "install/common/product_names.h"
#include "install/common/registry_routines.h"
#include "install/common/shortcuts.h"
#include "install/common/system_probe.h"
#include "install/common/writable_files.h"
#include "platform/files/file_system.h"
#include "platform/shell/special_folders.h"
#include "platform/spooler/spooler_admin.h"

namespace kq_install {
namespace {

constexpr const char* kInstalledPrograms[] = {"Uninstall.exe", "Mervane.exe"};
constexpr char kWordAddin[] = "KVC_WordAddin.dll";
constexpr const char* kSpoolerCopies[] = {"KVX_ProxyProcess.exe", "kvdfcjk.bin", kDataFile,
                                          kDriverFile, kConfigFile};

// "%s\%s" of the folder and name, skipped when it does not fit.
void DeleteIn(const char* format, const char* folder, const char* name) {
  PathBuffer path;
  if (FormatBounded(path, sizeof path, format, folder, name)) DeleteWritable(path);
}

// Notes the path formed by `format` when the file is still there.
void NoteIfLeft(std::vector<std::string>& left, const char* format, const char* folder,
                const char* name) {
  PathBuffer path;
  if (FormatBounded(path, sizeof path, format, folder, name) &&
      GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    left.emplace_back(path);
  }
}

struct RegistryKey {
  HKEY root;
  const char* root_name;
  const char* subkey;
};

// What DeleteRegistration deletes, in its order.
const RegistryKey kRemovedKeys[] = {
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kProductKey},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", kProductKey},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kUninstallKey},
};

// The driver directory of the x86 environment, or of the system's own
// under WOW64.
bool AskDriverDirectory(InstallContext& context) {
  char x86[sizeof kX86Environment] = {};
  CopyCut(x86, sizeof x86, kX86Environment);
  BOOL wow64 = 0;
  IsWow64(&wow64);
  DWORD needed = 0;
  if (GetPrinterDriverDirectoryA(nullptr, wow64 ? nullptr : x86, 1,
                                 reinterpret_cast<LPBYTE>(context.driver_directory),
                                 sizeof context.driver_directory, &needed)) {
    return true;
  }
  context.driver_directory[0] = '\0';
  return false;
}

}  // namespace

void DeleteRegistration(const InstallContext&) {
  for (const RegistryKey& key : kRemovedKeys) DeleteRegistryTree(key.root, key.subkey);
}

void UnregisterWordAddin(const InstallContext&, const char* install_folder) {
  PathBuffer addin;
  if (!FormatBounded(addin, sizeof addin, "%s\\%s", install_folder, kWordAddin)) return;
  CallAddinExport(addin, 0);
  DeleteWritable(addin);
}

void DeleteShortcuts(const InstallContext&) {
  DeleteSpecialFolderFile(CSIDL_COMMON_PROGRAMS, kUninstallLink);
  DeleteSpecialFolderFile(CSIDL_PROGRAMS, kUninstallLink);
}

void DeleteProductFiles(const InstallContext& context) {
  for (const char* name : kInstalledPrograms) DeleteIn("%s\\%s", context.install_folder, name);
  for (const char* name : kSpoolerCopies) DeleteIn("%s\\3\\%s", context.driver_directory, name);
}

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
  if (!AskDriverDirectory(context)) {
    ReportError("GetPrinterDriverDirectory", 0);
    return 0;
  }
  SetProgress(context, 3, "");
  context.progress_state = kPrinterAdded;
  if (!RollbackInstall(context)) return 0;
  SetProgress(context, 4, "");
  DeleteRegistration(context);
  SetProgress(context, 5, "");
  UnregisterWordAddin(context, context.install_folder);
  SetProgress(context, 6, "");
  DeleteShortcuts(context);
  SetProgress(context, 7, "");
  DeleteProductFiles(context);
  SetProgress(context, 10, "");
  RemoveDirectoryA(context.install_folder);
  return 1;
}

}  // namespace kq_install
