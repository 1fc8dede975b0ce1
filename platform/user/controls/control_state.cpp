/*
 * Small helpers through which a control reads its id and style and talks to its parent, with
 * SendMessageA, so that the parent's handler has finished when they return.
 */
#include "platform/user/controls/control_state.h"

#include "platform/gdi/drawing.h"

namespace kq {

int ControlId(HWND control) { return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID)); }

DWORD ControlStyle(HWND control) {
  return static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
}

void NotifyParent(HWND control, WORD code) {
  const HWND parent = GetParent(control);
  if (parent) {
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(ControlId(control), code),
                 reinterpret_cast<LPARAM>(control));
  }
}

HBRUSH AskParentForColours(HWND control, UINT message, HDC dc) {
  const HWND parent = GetParent(control);
  if (!parent) return nullptr;
  const COLORREF text = GetTextColor(dc);
  const COLORREF background = GetBkColor(dc);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
      parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  // Without a brush, colours the parent set itself are undone too, and the caller paints with
  // those it had before asking.
  if (!brush) {
    SetTextColor(dc, text);
    SetBkColor(dc, background);
  }
  return brush;
}

}  // namespace kq
