// The entry of the program `setup`.
#pragma once

#include "platform/user/window.h"

namespace kq_setup {

// One copy at a time: checks the system, finds the folders, shows the
// splash window, then leads the user through the wizard's pages, which the
// instance's resources hold.
// The command line is not read; always 0.
int SetupMain(HINSTANCE instance);

}  // namespace kq_setup
