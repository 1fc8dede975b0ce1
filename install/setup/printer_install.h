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

}  // namespace kq_setup
