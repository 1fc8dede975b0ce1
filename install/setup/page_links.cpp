#include "install/setup/page_links.h"

#include "platform/core/show_window.h"
#include "platform/gdi/drawing.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/dialog_box.h"

namespace kq_setup {

void PageFont::Reset(HFONT font) {
  if (font_) DeleteObject(font_);
  font_ = font;
}

INT_PTR PaintLabel(HDC dc, HFONT font, COLORREF colour) {
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  if (font) SelectObject(dc, font);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

bool ClickHits(HWND page, LPARAM lparam, int control_id) {
  const HWND control = GetDlgItem(page, control_id);
  RECT rect = {};
  if (!control || !GetWindowRect(control, &rect)) return false;
  POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ClientToScreen(page, &point);
  return PtInRect(&rect, point);
}

void OpenUrl(HWND page, const char* url) {
  ShellExecuteA(page, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace kq_setup
