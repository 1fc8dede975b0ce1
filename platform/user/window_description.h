// A window as the terminal reader shows it to a person: its title and
// dialog id, then each control's id, class, text and state.
#pragma once

#include <string>

#include "platform/user/window.h"

namespace kq {

std::string DescribeWindow(HWND window);

}  // namespace kq
