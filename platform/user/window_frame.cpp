/*
 * Measures and paints the frame that lies outside a top-level window's rectangle. FrameOutset
 * gives the thickness of each side and takes no lock itself; PaintFrame calls it with the lock
 * held, copies caption and icon, and draws after releasing the lock. Painting goes from the back
 * to the front, each fill covering part of the one before.
 */
#include "platform/user/window_frame.h"

#include "platform/gdi/fonts.h"

namespace kq {
namespace {

constexpr int kBorder = 4;
constexpr int kTitleHeight = 26;
constexpr int kIconSize = 16;
constexpr COLORREF kBorderColour = RGB(100, 100, 100);
constexpr COLORREF kTitleColour = RGB(210, 225, 245);

void Fill(HDC dc, RECT rect, COLORREF colour) {
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

RECT FrameOutset(const Window& window) {
  if (window.is_child() || !(window.style & (WS_BORDER | WS_CAPTION))) return {0, 0, 0, 0};
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask has to match. A
  // border alone gives a top of 4, a caption 4 + 26 = 30.
  const bool caption = (window.style & WS_CAPTION) == WS_CAPTION;
  return {kBorder, caption ? kBorder + kTitleHeight : kBorder, kBorder, kBorder};
}

void PaintFrame(HDC dc, HWND handle) {
  const std::shared_ptr<Window> window = FindWindowObject(handle);
  if (!window) return;
  RECT outset;
  RECT whole;
  std::string caption;
  HICON icon;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    outset = FrameOutset(*window);
    // A captioned window of 200 by 100 gives a frame of 208 by 134.
    whole = {0, 0, window->width() + outset.left + outset.right,
             window->height() + outset.top + outset.bottom};
    caption = window->text;
    icon = window->icons[ICON_SMALL] ? window->icons[ICON_SMALL] : window->icons[ICON_BIG];
  }
  if (outset.top == 0 && outset.left == 0) return;
  Fill(dc, whole, kBorderColour);
  // Starting one pixel in leaves a thin line of the border colour around the outside.
  Fill(dc, {1, 1, whole.right - 1, whole.bottom - 1}, GetSysColor(COLOR_BTNFACE));
  if (outset.top == kBorder) return;
  const RECT title = {1, 1, whole.right - 1, outset.top - 1};
  Fill(dc, title, kTitleColour);
  int text_left = kBorder + 4;
  const int middle = (title.top + title.bottom) / 2;
  if (icon) {
    DrawIconEx(dc, text_left, middle - kIconSize / 2, icon, kIconSize, kIconSize, 0, nullptr,
               DI_NORMAL);
    text_left += kIconSize + 6;
  }
  // The negative height asks for a character height of 12 rather than a cell height.
  const HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "");
  const HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT text = {text_left, title.top, title.right - kBorder, title.bottom};
  DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // A font must not be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old_font);
  DeleteObject(font);
}

}  // namespace kq
