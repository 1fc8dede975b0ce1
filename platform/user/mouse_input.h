// Input in a window's thread: the mouse is hit-tested from the top-level
// window down (hidden and disabled windows, points outside a region and
// WM_NCHITTEST's HTTRANSPARENT let it through to what lies below), follows
// the capture, and serves _TrackMouseEvent; keys go to the focus.
#pragma once

#include <functional>

#include "platform/user/window_object.h"

namespace kq {

void HandleInput(const InputEvent& event, const std::function<bool(const InputEvent&)>& filter);

// The window that a click at this screen point reaches, among this
// process's windows (null: none).
HWND WindowAtPoint(POINT screen);

// Sends the WM_MOUSEHOVER that the queue's tracking asked for.
void FireHover(MessageQueue& queue);

}  // namespace kq
