// What the stock controls share when they paint: the paint cycle with the
// control's font selected, the parent's colours, and plain shapes.
#pragma once

#include <functional>
#include <string>

#include "platform/gdi/fonts.h"
#include "platform/user/window.h"

namespace kq {

constexpr COLORREF kControlBorder = RGB(122, 122, 122);
constexpr COLORREF kControlHighlight = RGB(0, 120, 215);

// BeginPaint, the control's font (WM_GETFONT) selected and the face
// colours set as the parent's default answer would set them; then
// `paint` with the device context and the client rectangle; EndPaint.
void PaintControl(HWND control, const std::function<void(HDC, const RECT&)>& paint);

void FillColour(HDC dc, const RECT& rect, COLORREF colour);
// A one-pixel outline just inside the rectangle.
void Outline(HDC dc, const RECT& rect, COLORREF colour);
// Fills with the brush the parent answered; the face colour when it gave
// none. A hollow brush leaves the pixels alone.
void FillBackground(HDC dc, const RECT& rect, HBRUSH parent_brush);

std::string ControlText(HWND control);

}  // namespace kq
