// The uninstall program: the first start relaunches from the temporary
// folder, the copy removes the product and has itself deleted, and a second
// instance only brings the first one's window forward.
#pragma once

#include "platform/user/window.h"

namespace kq_install {

// Exit codes of the program. Failed: the removal could not start, was
// cancelled, or left something behind.
constexpr int kUninstallFailed = 0;
constexpr int kUninstallDone = 1;
constexpr int kUninstallDeclined = 2;
constexpr int kUninstallRelaunched = 3;

int UninstallMain(HINSTANCE instance);

}  // namespace kq_install
