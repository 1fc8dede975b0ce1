// The machine's desktop: the top-level windows of every process (class,
// title, whether shown) and which one is in the foreground, kept in the
// machine root's store "desktop" so that one process finds another's
// windows and the one user acts on whichever owns the foreground. A
// process asks another to bring its window forward through a request file
// that the owner takes up in its loops.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/user/window.h"

namespace kq {

struct DesktopWindow {
  pid_t pid = 0;
  uint64_t start = 0;   // the process's start time, so a dead one holds nothing
  uintptr_t value = 0;  // the handle's value in its own process
  bool visible = false;
  std::string class_name;
  std::string title;
};

// Adds or updates this process's top-level window.
void PublishWindow(HWND window, const std::string& class_name, const std::string& title,
                   bool visible);
void WithdrawFromDesktop(HWND window);
// Records the window of this process as the machine's foreground.
void PublishForeground(HWND window);
// Makes the shown window of this process the foreground when the machine has
// none; a window already gone from the desktop is never made it.
void ClaimFreeForeground(HWND window);

// The windows of live processes, in the order they were published.
std::vector<DesktopWindow> DesktopWindows();
// The foreground window, when a live process owns it.
std::optional<DesktopWindow> DesktopForeground();

// Asks the owner of another process's window to bring it forward.
bool RequestForeground(const DesktopWindow& window);
// The windows other processes asked this one to bring forward, taken once.
std::vector<HWND> TakeForegroundRequests();

}  // namespace kq

namespace kq {

// Whether the handle stands for a live window of another process, as
// FindWindowA gave it.
bool IsRemoteWindow(HWND window);
// Asks the owner of such a window to bring it forward; false when the handle
// is no such window.
bool RequestRemoteForeground(HWND window);

}  // namespace kq
