// The removal steps that uninstall runs and that setup runs too when a
// reinstall replaces an earlier installation or cannot complete it.
#pragma once

#include "install/common/install_context.h"
#include "install/common/product_names.h"
#include "platform/registry/registry.h"

namespace kq_install {

// The programs as uninstall names them in the install folder.
inline constexpr const char* kInstalledPrograms[] = {"Uninstall.exe", "Mervane.exe"};
inline constexpr char kWordAddin[] = "KVC_WordAddin.dll";
// What the driver directory's "3" folder holds of the product.
inline constexpr const char* kSpoolerCopies[] = {"KVX_ProxyProcess.exe", "kvdfcjk.bin", kDataFile,
                                                 kDriverFile, kConfigFile};

struct RegistryKey {
  HKEY root;
  const char* root_name;
  const char* subkey;
};

// What DeleteRegistration deletes, in its order.
inline const RegistryKey kRemovedKeys[] = {
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kProductKey},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", kProductKey},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kUninstallKey},
};

// The product's key under both roots, then the removal entry.
void DeleteRegistration(const InstallContext& context);

// The uninstall link of both programs folders (RemoveOldShortcuts takes
// their emptied folders too).
void DeleteShortcuts(const InstallContext& context);

// The driver files of the spooler's "3" folder in the context's driver
// directory; nothing without one.
void DeleteSpoolerCopies(const InstallContext& context);

// What an installation put into `folder`: the add-in (unregistered first)
// and the programs; then the folder and the parents up to `created` (see
// RemoveEmptyFolders) while they are empty. Nothing for an empty folder.
void RemoveInstallFolder(const InstallContext& context, const char* folder, const char* created);

}  // namespace kq_install
