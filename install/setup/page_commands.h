// How the pages read WM_COMMAND.
#pragma once

#include "install/setup/page_ids.h"
#include "platform/user/window.h"

namespace kq_setup {

inline int CommandId(WPARAM wparam) { return LOWORD(wparam); }

// Cancel, or Esc, which arrives as command 2.
inline bool IsCancel(int command) { return command == kCancelButton || command == IDCANCEL; }

}  // namespace kq_setup
