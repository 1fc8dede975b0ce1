/*
 * Painting helpers for the controls. PaintControl prepares the device context and runs the
 * caller's function between BeginPaint and EndPaint; the shapes all come down to filled
 * rectangles, and an outline is four of them.
 */
#include "platform/user/controls/control_paint.h"

namespace kq {

void PaintControl(HWND control, const std::function<void(HDC, const RECT&)>& paint) {
  PAINTSTRUCT cycle;
  const HDC dc = BeginPaint(control, &cycle);
  if (!dc) return;
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
  const HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  RECT client;
  GetClientRect(control, &client);
  paint(dc, client);
  // The control's font is taken out again before EndPaint gives the context back.
  if (old_font) SelectObject(dc, old_font);
  EndPaint(control, &cycle);
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Outline(HDC dc, const RECT& rect, COLORREF colour) {
  FillColour(dc, {rect.left, rect.top, rect.right, rect.top + 1}, colour);
  // A RECT excludes its right and bottom edges, so the last row inside is bottom - 1.
  FillColour(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
  FillColour(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
  FillColour(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void FillBackground(HDC dc, const RECT& rect, HBRUSH parent_brush) {
  if (parent_brush) {
    FillRect(dc, &rect, parent_brush);
  } else {
    FillColour(dc, rect, GetSysColor(COLOR_BTNFACE));
  }
}

std::string ControlText(HWND control) {
  const int length = GetWindowTextLengthA(control);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  // The buffer has one char more for the terminating null; the resize keeps only the characters
  // copied.
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), length + 1)));
  return text;
}

}  // namespace kq
