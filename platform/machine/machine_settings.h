// The settings of this process's machine root, read once and shared by the
// platform's functions (GetACP, GetVersion, GetTickCount, ...).
#pragma once

#include <memory>

#include "platform/machine/settings_file.h"

namespace kq {

// Locates and prepares the root and reads its settings on first use. A root
// or settings file that cannot be used is reported once on standard error,
// naming the file, line and key, and the defaults stand in for it.
std::shared_ptr<const SettingsFile> CurrentMachineSettings();

// Makes the next CurrentMachineSettings() read the root again; for tests that
// change the settings of their own root.
void ReloadMachineSettings();

}  // namespace kq
