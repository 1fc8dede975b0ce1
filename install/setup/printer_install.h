// Setup's printer steps: the local port, the driver with its files, and
// the virtual printer, each raising the context's progress state.
#pragma once

#include "install/common/install_context.h"

namespace kq_setup {

// "Windows NT x86", or null (the system's own) under WOW64.
char* DriverEnvironment();

// 1 when the product's driver is installed for the environment in use.
int FindProductDriver(const kq_install::InstallContext& context);

int AddPrinterPort(kq_install::InstallContext& context);
int AddProductDriver(kq_install::InstallContext& context);
int AddVirtualPrinter(kq_install::InstallContext& context);

// Undoes the printer steps after a failure by the context's progress
// state; a driver that goes takes the spooler's copies of its files with
// it, unless the user cancelled a prompt and kept the driver. The
// failure's text stays the one to show, whatever the prompts formatted.
void RollBackPrinterSteps(const kq_install::InstallContext& context);

}  // namespace kq_setup
