// Removing the product's printers, driver and driver files, with retry
// prompts where something is in use: setup's rollback after a failed
// driver or printer step, and uninstall's removal.
#pragma once

#include "install/common/install_context.h"

namespace kq_install {

// Undoes by the context's progress state, each state falling through to
// the lower ones: printers (4), driver (3), driver files (2). 0 when the
// user cancelled a retry prompt.
int RollbackInstall(const InstallContext& context);

// Deletes every local printer that uses the product's driver, whatever its
// name. 0 when the user cancelled.
int DeletePrintersUsingDriver(const InstallContext& context);

// Deletes the driver of the machine's own environment; a driver that is not
// there counts as deleted. 0 when the user cancelled.
int DeleteProductDriver(const InstallContext& context);

}  // namespace kq_install
