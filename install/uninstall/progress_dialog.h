// The progress dialog that uninstall shows from a thread of its own while
// the main thread removes the product.
#pragma once

#include <atomic>

#include "platform/user/dialog_box.h"

namespace kq_install {

constexpr int kUninstallIcon = 101;
constexpr int kUninstallProgressDialog = 102;
constexpr int kUninstallProgressBar = 1002;
constexpr char kUninstallWindowTitle[] = "Kovra Quillet Uninstall Wizard";

// Published once by the dialog procedure, polled by the main thread.
extern std::atomic<HWND> g_progress_dialog;
extern std::atomic<HWND> g_progress_bar;

// Makes the program's dialog and icon its resources.
void RegisterUninstallResources(HINSTANCE instance);

// Runs dialog 102 modally; `instance` is the program's. Returns 0.
unsigned UninstallProgressThread(void* instance);

// Centres the dialog, sets icon 101, publishes the dialog and its bar and
// sets the bar's range 0..100; handles nothing else. The initial parameter
// is the program's instance.
INT_PTR UninstallProgressDlgProc(HWND dialog, UINT message, WPARAM, LPARAM instance_param);

}  // namespace kq_install
