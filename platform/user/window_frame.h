// The frame a top-level window shows around its surface: a border, and a
// title bar with the window's icon and caption when it has WS_CAPTION.
#pragma once

#include "platform/gdi/drawing.h"
#include "platform/user/window_object.h"

namespace kq {

// How far the frame reaches out of the window's rectangle on each side;
// all zero for a window without a border.
RECT FrameOutset(const Window& window);

// Paints the frame of `window` into `dc`, whose (0, 0) is the frame's top
// left; the window's own rectangle is left alone. The window lock must not
// be held.
void PaintFrame(HDC dc, HWND window);

}  // namespace kq
