// What uninstall asks of the system before it removes anything.
#pragma once

#include "platform/core/windows_types.h"

namespace kq_install {

// 1 when it could decide, with `*administrator` set when the current user
// has the administrator's privilege level; 0, the flag untouched, else.
// NetApi32 is looked up at run time.
int IsAdministrator(BOOL* administrator);

// 1 when the version could be read, with `*later` set for a major version
// above 4; 0, the flag untouched, else.
int IsWindows2000OrLater(BOOL* later);

}  // namespace kq_install
