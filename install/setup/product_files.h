// Setup's steps that are not about the printer: the product's files, its
// registration, the Word add-in and the Start-menu link.
#pragma once

#include "install/common/install_context.h"
#include "platform/registry/registry.h"

namespace kq_setup {

// How the copies of the programs and data went.
enum class FilesCopied {
  kAll,
  // The proxy or a data file failed (each shown as it failed); the
  // programs are there.
  kDataMissing,
  // The install folder, uninstall.exe or Mervane.exe failed: what this run
  // copied is taken back, since registering the product would name a
  // program that is not there. Its text is formatted, not shown.
  kProgramMissing,
};

// Copies the programs and data, making the install folder with its
// parents (the outermost one it makes goes into the context's created
// folder). A failed data copy is shown at once in a box owned by the
// context's window, and the copies go on; a failed program stops them.
// Every copy is left writable.
FilesCopied CopyProductFiles(kq_install::InstallContext& context);

// The product's key (with the created folder, when there is one) and its
// removal entry under HKEY_LOCAL_MACHINE; always 1, a value that cannot be
// written being skipped.
int WriteRegistration(const kq_install::InstallContext& context);

// What an earlier installation left under the product's key: HKEY_CURRENT_USER,
// then HKEY_LOCAL_MACHINE, whose result it returns.
LSTATUS DeleteProductKeys();

void CreateUninstallShortcut(const kq_install::InstallContext& context);

// Copies the add-in into the install folder (asking again while the copy
// fails) and runs its registration export. 0 when cancelled or refused.
int RegisterWordAddin(const kq_install::InstallContext& context);

}  // namespace kq_setup
