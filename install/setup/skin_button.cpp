#include "install/setup/skin_button.h"

#include <cstring>

#include "platform/gdi/fonts.h"
#include "platform/modules/module_table.h"

namespace kq_setup {
namespace {

constexpr int kGradientSteps = 64;
constexpr int kCorner = 5;
constexpr int kTextCapacity = 260;

using TrackMouseEventProc = BOOL (*)(LPTRACKMOUSEEVENT);

// Asks for hover and leave notices through comctl32, looked up anew each
// time as on systems that may lack it; FALSE when it is missing.
BOOL TrackHoverAndLeave(HWND window) {
  const HMODULE comctl = LoadLibraryA("comctl32.dll");
  if (!comctl) return FALSE;
  BOOL tracking = FALSE;
  if (const auto track =
          kq::ExportAs<TrackMouseEventProc>(GetProcAddress(comctl, "_TrackMouseEvent"))) {
    TRACKMOUSEEVENT request = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, window, 1};
    tracking = track(&request);
  }
  FreeLibrary(comctl);
  return tracking;
}

// Colour step i of 64: it darkens from white downwards, towards blue at
// rest, towards yellow under the mouse when highlighted too.
COLORREF GradientColour(int i, bool hover, bool highlighted) {
  const int red_green = hover ? 255 - i / 4 : 255 - i / 3;
  const int blue = highlighted ? (hover ? 255 - i / 3 : 255 - i / 4) : 255 - i / 5;
  return RGB(static_cast<BYTE>(red_green), static_cast<BYTE>(red_green), static_cast<BYTE>(blue));
}

}  // namespace

SkinButton::SkinButton()
    : outline_pen_(CreatePen(PS_INSIDEFRAME, 1, RGB(0, 0, 0))),
      hover_pens_{CreatePen(PS_INSIDEFRAME, 3, RGB(250, 196, 88)),
                  CreatePen(PS_INSIDEFRAME, 3, RGB(251, 202, 106)),
                  CreatePen(PS_INSIDEFRAME, 2, RGB(252, 210, 121)),
                  CreatePen(PS_INSIDEFRAME, 2, RGB(229, 151, 0))},
      focus_pens_{CreatePen(PS_INSIDEFRAME, 3, RGB(153, 198, 252)),
                  CreatePen(PS_INSIDEFRAME, 3, RGB(162, 189, 252)),
                  CreatePen(PS_INSIDEFRAME, 2, RGB(162, 201, 255)),
                  CreatePen(PS_INSIDEFRAME, 2, RGB(162, 201, 255))} {}

SkinButton::~SkinButton() {
  DeleteObject(outline_pen_);
  for (HPEN pen : hover_pens_) DeleteObject(pen);
  for (HPEN pen : focus_pens_) DeleteObject(pen);
}

void SkinButton::Attach(HWND button) {
  window_ = button;
  previous_procedure_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(button, GWLP_WNDPROC));
  SetWindowLongPtrA(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinButtonSubclassProc));
  RECT client = {};
  GetClientRect(button, &client);
  SetWindowRgn(
      button,
      CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, kCorner, kCorner),
      TRUE);
}

void SkinButton::ClearStates() { hover_ = tracking_ = focused_ = highlighted_ = FALSE; }

LRESULT SkinButton::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return 0;
    case WM_MOUSEMOVE:
      if (tracking_) break;
      tracking_ = TrackHoverAndLeave(window);
      return 0;
    case WM_MOUSEHOVER:
      hover_ = TRUE;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_MOUSELEAVE:
      hover_ = tracking_ = FALSE;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
  }
  return CallWindowProcA(previous_procedure_, window, message, wparam, lparam);
}

void SkinButton::DrawItem(const DRAWITEMSTRUCT& item) {
  const HDC dc = item.hDC;
  const int saved = SaveDC(dc);
  char text[kTextCapacity] = {};
  GetWindowTextA(item.hwndItem, text, kTextCapacity);

  const HGDIOBJ old_pen = SelectObject(dc, outline_pen_);
  const RECT& outline = item.rcItem;
  RoundRect(dc, outline.left, outline.top, outline.right, outline.bottom, kCorner, kCorner);
  SelectObject(dc, old_pen);

  focused_ = (item.itemState & ODS_FOCUS) != 0;
  highlighted_ = (item.itemState & (ODS_FOCUS | ODS_SELECTED | ODS_DEFAULT)) != 0;
  const int pressed = (item.itemState & ODS_SELECTED) ? 1 : 0;

  RECT face = outline;
  face.left += GetSystemMetrics(SM_CXEDGE);
  face.right -= GetSystemMetrics(SM_CXEDGE);
  face.top += GetSystemMetrics(SM_CYEDGE);
  face.bottom -= GetSystemMetrics(SM_CYEDGE);
  FillGradient(dc, face);
  if (hover_ || focused_) DrawFrame(dc, face);

  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0));
  const HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  const int length = static_cast<int>(std::strlen(text));
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, length, &size);
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const int x = (face.left + face.right) / 2 - size.cx / 2 + pressed;
  const int y = (face.top + face.bottom) / 2 - size.cy / 2 + pressed;
  DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(length), x,
             y, size.cx, size.cy,
             DST_PREFIXTEXT | ((item.itemState & ODS_DISABLED) ? DSS_DISABLED : 0));
  if (old_font) SelectObject(dc, old_font);
  SetBkMode(dc, old_mode);
  RestoreDC(dc, saved);
}

void SkinButton::FillGradient(HDC dc, const RECT& rect) {
  HBRUSH brushes[kGradientSteps];
  for (int i = 0; i < kGradientSteps; ++i) {
    brushes[i] = CreateSolidBrush(GradientColour(i, hover_, highlighted_));
  }
  const int height = rect.bottom - rect.top;
  for (int row = 0; row <= height; ++row) {
    const int brush = height == 0 ? 0 : row * (kGradientSteps - 1) / height;
    const RECT line = {rect.left, rect.top + row, rect.right, rect.top + row + 1};
    FillRect(dc, &line, brushes[brush]);
  }
  for (HBRUSH brush : brushes) DeleteObject(brush);
}

void SkinButton::DrawFrame(HDC dc, const RECT& rect) {
  HPEN* pens = hover_ || !focused_ ? hover_pens_ : focus_pens_;
  POINT saved_position = {};
  GetCurrentPositionEx(dc, &saved_position);
  const HGDIOBJ old_pen = SelectObject(dc, pens[kLeft]);
  MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
  LineTo(dc, rect.left, rect.top + 1);
  SelectObject(dc, pens[kRight]);
  MoveToEx(dc, rect.right - 1, rect.bottom - 1, nullptr);
  LineTo(dc, rect.right - 1, rect.top);
  SelectObject(dc, pens[kTop]);
  MoveToEx(dc, rect.left - 1, rect.top, nullptr);
  LineTo(dc, rect.right - 1, rect.top);
  SelectObject(dc, pens[kBottom]);
  MoveToEx(dc, rect.left, rect.bottom, nullptr);
  LineTo(dc, rect.right - 1, rect.bottom);
  SelectObject(dc, old_pen);
  MoveToEx(dc, saved_position.x, saved_position.y, nullptr);
  if (focused_ && !hover_) DrawFocusRect(dc, &rect);
}

LRESULT SkinButtonSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (auto* button = reinterpret_cast<SkinButton*>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
    return button->WindowProc(window, message, wparam, lparam);
  }
  const auto procedure = reinterpret_cast<WNDPROC>(GetClassLongPtrA(window, GCLP_WNDPROC));
  return procedure ? CallWindowProcA(procedure, window, message, wparam, lparam)
                   : DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace kq_setup
