// An earlier installation that a reinstall replaces: where it put its
// programs, and what becomes of it when the reinstall cannot finish.
#pragma once

#include "install/common/install_context.h"

namespace kq_setup {

struct EarlierInstall {
  // The product's driver, or its registration, is there.
  bool present = false;
  // Its install folder and the outermost folder setup made for it, as
  // registered, in their normal form (NormalFolderPath); empty when not
  // known or not drive paths.
  kq_install::PathBuffer folder = {};
  kq_install::PathBuffer created_folder = {};
};

// Reads what an earlier installation registered; to be called before
// anything is changed. The found driver counts as an installation too.
void FindEarlierInstall(bool driver_found, EarlierInstall* earlier);

// Once the new installation is registered: what the earlier one put into
// another folder goes, with that folder and the ones setup made for it
// when they are left empty. A folder that is the new one under another
// spelling (an 8.3 alias, "/" for "\", a "." or "..") is no other folder.
void RemoveEarlierFolder(const kq_install::InstallContext& context, const EarlierInstall& earlier);

// A folder that the earlier installation made and in which the new install
// folder lies stays setup's to remove: it becomes the context's created
// folder.
void KeepEarlierCreatedFolder(kq_install::InstallContext& context, const EarlierInstall& earlier);

// After a reinstall failed once it had begun to replace files: removes
// what is left of the product, so that no entry names an uninstaller that
// is gone, and adds to the error text what was removed. When the user
// cancels a printer's removal, the rest stays, but an entry whose
// uninstaller is gone goes all the same.
void CompleteRemoval(const kq_install::InstallContext& context, const EarlierInstall& earlier);

}  // namespace kq_setup
