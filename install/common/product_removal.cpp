#include "install/common/product_removal.h"

#include "install/common/addin_exports.h"
#include "install/common/bounded_path.h"
#include "install/common/folders.h"
#include "install/common/registry_routines.h"
#include "install/common/shortcuts.h"
#include "install/common/writable_files.h"
#include "platform/shell/special_folders.h"

namespace kq_install {
namespace {

// "%s\%s" of the folder and name, skipped when it does not fit.
void DeleteIn(const char* format, const char* folder, const char* name) {
  PathBuffer path;
  if (FormatBounded(path, sizeof path, format, folder, name)) DeleteWritable(path);
}

// Unregisters the add-in in `folder`, then deletes it.
void UnregisterWordAddin(const char* folder) {
  PathBuffer addin;
  if (!FormatBounded(addin, sizeof addin, "%s\\%s", folder, kWordAddin)) return;
  CallAddinExport(addin, 0);
  DeleteWritable(addin);
}

}  // namespace

void DeleteRegistration(const InstallContext&) {
  for (const RegistryKey& key : kRemovedKeys) DeleteRegistryTree(key.root, key.subkey);
}

void DeleteShortcuts(const InstallContext&) {
  DeleteSpecialFolderFile(CSIDL_COMMON_PROGRAMS, kUninstallLink);
  DeleteSpecialFolderFile(CSIDL_PROGRAMS, kUninstallLink);
}

void DeleteSpoolerCopies(const InstallContext& context) {
  // Without the driver directory, "\3\..." would name a folder of the
  // current drive.
  if (context.driver_directory[0] == '\0') return;
  for (const char* name : kSpoolerCopies) DeleteIn("%s\\3\\%s", context.driver_directory, name);
}

void RemoveInstallFolder(const InstallContext&, const char* folder, const char* created) {
  if (folder[0] == '\0') return;
  UnregisterWordAddin(folder);
  for (const char* name : kInstalledPrograms) DeleteIn("%s\\%s", folder, name);
  RemoveEmptyFolders(folder, created);
}

}  // namespace kq_install
