// Which of this process's windows is active, and in front on the machine.
#pragma once

#include "platform/user/window.h"

namespace kq {

// Brings a shown top-level window to the top and makes it this process's
// foreground window, also on the machine's desktop.
void Activate(HWND window);
// After the foreground window went or hid: its owner when that is shown,
// else the topmost shown top-level window, else none.
void ActivateNext(HWND gone, HWND owner);
// This process's foreground window (null for none).
HWND LocalForeground();

}  // namespace kq
