// The removal steps of uninstall, run by the main thread while the
// progress dialog shows how far they went.
#pragma once

#include <string>
#include <vector>

#include "install/common/install_context.h"
#include "install/common/product_removal.h"

namespace kq_install {

// The removal's ten-step scale: positions 0, 30, 40, 50, 60, 70, 100.
constexpr int32_t kUninstallStepCount = 10;

// 1, or 0 when the driver directory cannot be found or the user cancelled
// a retry prompt of the printer removal. Every other failure is ignored.
int RunUninstallSteps(InstallContext& context);

// The files the removal deletes that are still there: the driver's files,
// the programs and the add-in, the spooler's copies and the links.
std::vector<std::string> FilesLeft(const InstallContext& context);

// The registry keys the removal deletes that may still be there: each one
// that opens, or that refuses to be opened, as "HKEY_...\\<key>".
std::vector<std::string> RegistryKeysLeft();

}  // namespace kq_install
