/*
 * Keeps the process's foreground window and the order of its top-level windows, the latest
 * activated first. ActivateNext picks a successor and hands it to Activate, which records it. Both
 * change state inside a scope holding the window lock, and publish and signal after that scope
 * ends.
 */
#include "platform/user/activation.h"

#include <algorithm>

#include "platform/user/desktop.h"
#include "platform/user/window_object.h"

namespace kq {
namespace {

HWND foreground = nullptr;  // guarded by the window lock

}  // namespace

void Activate(HWND handle) {
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    const auto found = AllWindowsLocked().find(handle);
    if (found == AllWindowsLocked().end() || found->second->is_child()) return;
    std::vector<HWND>& top = TopLevelWindowsLocked();
    top.erase(std::remove(top.begin(), top.end(), handle), top.end());
    top.insert(top.begin(), handle);
    found->second->queue->active = handle;
    // A window already in front is still moved to the top and made its queue's active one; only
    // the signal and the publishing are skipped.
    if (foreground == handle) return;
    foreground = handle;
  }
  QueueSignal().notify_all();
  PublishForeground(handle);
}

void ActivateNext(HWND gone, HWND owner) {
  HWND next = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    if (foreground != gone) return;
    foreground = nullptr;
    const auto owner_window = AllWindowsLocked().find(owner);
    if (owner_window != AllWindowsLocked().end() && owner_window->second->visible()) {
      next = owner;
    } else {
      for (HWND candidate : TopLevelWindowsLocked()) {
        const auto found = AllWindowsLocked().find(candidate);
        // `gone` may still be listed and visible here, so it is ruled out by handle.
        if (candidate != gone && found != AllWindowsLocked().end() && found->second->visible()) {
          next = candidate;
          break;
        }
      }
    }
  }
  if (next) {
    Activate(next);
  } else {
    PublishForeground(nullptr);
    QueueSignal().notify_all();
  }
}

HWND LocalForeground() {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  return foreground;
}

}  // namespace kq
