// The question every page that can be cancelled asks first.
#pragma once

#include "platform/user/window.h"

namespace kq_setup {

// Asks whether to quit setup; true for Yes.
bool ConfirmQuit(HWND page);

// What Next, Back or Cancel (or Esc) leave a page with: the button's id,
// 1002 for a Cancel confirmed; 0 for any other command and for a Cancel the
// user takes back.
int LeavingResult(HWND page, int command);

}  // namespace kq_setup
