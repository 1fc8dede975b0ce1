// The question every page that can be cancelled asks first.
#pragma once

#include "platform/user/window.h"

namespace kq_setup {

// Asks whether to quit setup; true for Yes.
bool ConfirmQuit(HWND page);

}  // namespace kq_setup
