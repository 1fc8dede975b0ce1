// What setup checks before its first page: the system it runs on and where
// it installs from and to.
#pragma once

#include "platform/user/window.h"

namespace kq_setup {

// 1 when setup may go on; 0 after its message.
int CheckSystem();

// Fills the state's install folder (from "ProgramFilesDir") and source
// folder (the setup program's own); 0 after a message.
int GetDefaultInstallFolder(HINSTANCE instance);

}  // namespace kq_setup
