// What the stock controls share: their state beside the window, and the
// notifications they send their parent.
#pragma once

#include <memory>

#include "platform/user/window_object.h"

namespace kq {

// The control's state, made at WM_NCCREATE; null for a window of another
// class (a procedure called through a subclass chain by mistake).
template <typename State>
std::shared_ptr<State> ControlStateOf(HWND control) {
  const std::shared_ptr<Window> window = FindWindowObject(control);
  if (!window) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  return std::dynamic_pointer_cast<State>(window->control);
}

template <typename State>
void AttachControlState(HWND control, std::shared_ptr<State> state) {
  if (const std::shared_ptr<Window> window = FindWindowObject(control)) {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    window->control = std::move(state);
  }
}

int ControlId(HWND control);
DWORD ControlStyle(HWND control);

// WM_COMMAND with the control's id and `code` to its parent.
void NotifyParent(HWND control, WORD code);

// Sends WM_CTLCOLOR<kind> to the parent while painting, so that the parent
// may choose the colours; answers the parent's brush. As on Windows, a
// parent that answers a brush finds a fresh device context's colours
// (black text on white) unless it sets its own; one that answers none
// leaves the face colours.
HBRUSH AskParentForColours(HWND control, UINT message, HDC dc);

}  // namespace kq
