#include "install/setup/page_window.h"

#include "install/setup/page_buttons.h"
#include "install/setup/page_ids.h"
#include "install/setup/setup_state.h"
#include "platform/gdi/fonts.h"

namespace kq_setup {

INT_PTR PageDefaultProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      SetBkColor(dc, RGB(255, 255, 255));
      ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &paint.rcPaint, "", 0, nullptr);
      EndPaint(window, &paint);
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType != ODT_BUTTON) return 0;
      SendMessageA(item->hwndItem, WM_DRAWITEM, wparam, lparam);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
  }
  return 0;
}

void PlacePageWindow(HWND window) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  SendMessageA(window, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconA(instance, MAKEINTRESOURCEA(kSetupIcon))));
  const RECT& position = TheSetupState().page_position;
  const HWND active = GetActiveWindow();
  SetWindowPos(window, active && active != window ? active : HWND_TOP, position.left, position.top,
               0, 0, SWP_NOSIZE);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CenterWindowOnScreen(HWND window) {
  const HDC dc = GetDC(window);
  const int screen_width = GetDeviceCaps(dc, HORZRES);
  const int screen_height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(window, dc);
  RECT frame = {};
  GetWindowRect(window, &frame);
  SetWindowPos(window, nullptr, (screen_width - (frame.right - frame.left)) / 2,
               (screen_height - (frame.bottom - frame.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR OpenPage(HWND page, int dialog) {
  const PageLook* look = FindPageLook(dialog);
  if (look && look->centres_itself) {
    CenterWindowOnScreen(page);
    RecordPagePosition(page);
  }
  PlacePageWindow(page);
  if (!look) return TRUE;
  for (const PageButton& button : look->buttons) {
    button.button->Attach(GetDlgItem(page, button.id));
    button.button->ClearStates();
  }
  if (!look->default_button) return TRUE;
  SetFocus(GetDlgItem(page, look->default_button));
  return FALSE;
}

void RecordPagePosition(HWND page) { GetWindowRect(page, &TheSetupState().page_position); }

void EndPage(HWND page, INT_PTR result) {
  RecordPagePosition(page);
  EndDialog(page, result);
}

}  // namespace kq_setup
