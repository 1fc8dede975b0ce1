// "Button": push and default push buttons, owner-drawn buttons, automatic
// check boxes and group boxes.
#include "platform/user/controls/control_state.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"

namespace kq {
namespace {

class ButtonState : public ControlState {
 public:
  UINT check = BST_UNCHECKED;
  bool pressed = false;
};

DWORD ButtonType(HWND button) { return ControlStyle(button) & BS_TYPEMASK; }

void Click(HWND button) {
  const std::shared_ptr<ButtonState> state = ControlStateOf<ButtonState>(button);
  if (!state) return;
  if (ButtonType(button) == BS_AUTOCHECKBOX) {
    state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    InvalidateRect(button, nullptr, TRUE);
  }
  NotifyParent(button, BN_CLICKED);
}

void SetPressed(HWND button, ButtonState& state, bool pressed) {
  if (state.pressed == pressed) return;
  state.pressed = pressed;
  InvalidateRect(button, nullptr, TRUE);
}

void Paint(HWND button, const ButtonState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(button, &paint);
  if (ButtonType(button) == BS_OWNERDRAW) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(ControlId(button));
    item.itemAction = ODA_DRAWENTIRE;
    if (GetFocus() == button) item.itemState |= ODS_FOCUS;
    if (state.pressed) item.itemState |= ODS_SELECTED;
    if (!IsWindowEnabled(button)) item.itemState |= ODS_DISABLED;
    item.hwndItem = button;
    item.hDC = dc;
    GetClientRect(button, &item.rcItem);
    SendMessageA(GetParent(button), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  } else {
    AskParentForColours(button,
                        ButtonType(button) == BS_GROUPBOX ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN, dc);
  }
  EndPaint(button, &paint);
}

LRESULT DialogCode(HWND button) {
  switch (ButtonType(button)) {
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
  }
  return DLGC_BUTTON;
}

}  // namespace

LRESULT ButtonProc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) AttachControlState(button, std::make_shared<ButtonState>());
  const std::shared_ptr<ButtonState> state = ControlStateOf<ButtonState>(button);
  if (!state) return DefWindowProcA(button, message, wparam, lparam);
  switch (message) {
    case WM_NCHITTEST:
      return ButtonType(button) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE:
      return DialogCode(button);
    case WM_LBUTTONDOWN:
      SetFocus(button);
      SetCapture(button);
      SetPressed(button, *state, true);
      return 0;
    case WM_LBUTTONUP: {
      if (!state->pressed) return 0;
      SetPressed(button, *state, false);
      ReleaseCapture();
      RECT client;
      GetClientRect(button, &client);
      if (PtInRect(&client, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)})) Click(button);
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_SPACE) Click(button);
      return 0;
    case BM_CLICK:
      Click(button);
      return 0;
    case BM_GETCHECK:
      return state->check;
    case BM_SETCHECK:
      state->check = wparam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      InvalidateRect(button, nullptr, TRUE);
      return 0;
    case BM_GETSTATE:
      return state->check | (state->pressed ? BST_PUSHED : 0) |
             (GetFocus() == button ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPressed(button, *state, wparam != 0);
      return 0;
    case BM_SETSTYLE:
      SetWindowLongPtrA(button, GWL_STYLE,
                        (ControlStyle(button) & ~BS_TYPEMASK) | (wparam & BS_TYPEMASK));
      if (lparam) InvalidateRect(button, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(button, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(button, *state);
      return 0;
  }
  return DefWindowProcA(button, message, wparam, lparam);
}

}  // namespace kq
