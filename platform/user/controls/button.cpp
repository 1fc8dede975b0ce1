// "Button": push and default push buttons, owner-drawn buttons, automatic
// check boxes and group boxes. Push buttons ask their parent for colours
// with WM_CTLCOLORBTN, check boxes and group boxes with WM_CTLCOLORSTATIC.
#include "platform/user/controls/control_paint.h"
#include "platform/user/controls/control_state.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"

namespace kq {
namespace {

// `check` changes through Click, for automatic check boxes, and through BM_SETCHECK. `pressed` is
// only the pushed look and says nothing about a click having happened.
class ButtonState : public ControlState {
 public:
  UINT check = BST_UNCHECKED;
  bool pressed = false;
};

constexpr int kCheckBoxSize = 13;

// The type is a number held in the masked bits, not a set of flags, so compare it with == and
// never test it with &.
DWORD ButtonType(HWND button) { return ControlStyle(button) & BS_TYPEMASK; }

// The common end of a mouse click, the space key and BM_CLICK. The check mark flips before
// BN_CLICKED goes out, so a parent that asks for BM_GETCHECK in its handler reads the new value.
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
  // Setting the same state again causes no repaint.
  if (state.pressed == pressed) return;
  state.pressed = pressed;
  InvalidateRect(button, nullptr, TRUE);
}

void DrawOwnerDrawn(HWND button, const ButtonState& state, HDC dc, const RECT& client) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(ControlId(button));
  item.itemAction = ODA_DRAWENTIRE;
  if (GetFocus() == button) item.itemState |= ODS_FOCUS;
  if (state.pressed) item.itemState |= ODS_SELECTED;
  if (!IsWindowEnabled(button)) item.itemState |= ODS_DISABLED;
  item.hwndItem = button;
  item.hDC = dc;
  item.rcItem = client;
  // `item` lives on this stack frame. That is enough because SendMessageA returns only after the
  // parent has handled the message; the parent must not keep the pointer.
  SendMessageA(GetParent(button), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// The label in the button's text colour, grey when disabled.
void DrawLabel(HWND button, HDC dc, RECT rect, UINT format) {
  // Transparent mode keeps the text from painting boxes over the fill beneath. An enabled button
  // keeps whatever text colour is already in the device context, including one the parent chose.
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(button)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const std::string text = ControlText(button);
  DrawTextA(dc, text.c_str(), -1, &rect, format | DT_SINGLELINE | DT_VCENTER);
}

void PaintPushButton(HWND button, const ButtonState& state, HDC dc, const RECT& client) {
  // The button's own fill covers this background completely. Asking still matters, because the
  // parent may set the text colour that DrawLabel uses.
  FillBackground(dc, client, AskParentForColours(button, WM_CTLCOLORBTN, dc));
  const bool stands_out = GetFocus() == button || ButtonType(button) == BS_DEFPUSHBUTTON;
  FillColour(dc, client, state.pressed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  Outline(dc, client, stands_out ? kControlHighlight : kControlBorder);
  // A second outline one pixel further in makes the border two pixels thick.
  if (stands_out) {
    Outline(dc, {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1},
            kControlHighlight);
  }
  DrawLabel(button, dc, client, DT_CENTER);
  if (GetFocus() == button) {
    const RECT focus = {client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheckBox(HWND button, const ButtonState& state, HDC dc, const RECT& client) {
  FillBackground(dc, client, AskParentForColours(button, WM_CTLCOLORSTATIC, dc));
  // Centres the box vertically: in a client area 20 high, (20 - 13) / 2 puts it from 3 to 16.
  const int top = (client.top + client.bottom - kCheckBoxSize) / 2;
  const RECT box = {client.left, top, client.left + kCheckBoxSize, top + kCheckBoxSize};
  FillColour(dc, box, RGB(255, 255, 255));
  Outline(dc, box, RGB(51, 51, 51));
  if (state.check == BST_CHECKED) {
    // A tick: down to the lower left third, then up to the top right.
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    const HGDIOBJ old_pen = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
    LineTo(dc, box.left + 5, box.top + 9);
    LineTo(dc, box.left + 10, box.top + 3);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
  }
  DrawLabel(button, dc, {box.right + 4, client.top, client.right, client.bottom}, DT_LEFT);
}

void PaintGroupBox(HWND button, HDC dc, const RECT& client) {
  FillBackground(dc, client, AskParentForColours(button, WM_CTLCOLORSTATIC, dc));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  // The frame's top edge runs through the middle of the label's line: with a text height of 13 it
  // lies 6 pixels down.
  Outline(dc, {client.left, client.top + metrics.tmHeight / 2, client.right, client.bottom},
          RGB(220, 220, 220));
  const std::string text = ControlText(button);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  const RECT label = {client.left + 6, client.top, client.left + 10 + size.cx,
                      client.top + metrics.tmHeight};
  // Painted after the outline so that it cuts a gap for the label, with two pixels to spare on
  // either side of the text. The fill is the context's background colour, which the parent may
  // have set.
  FillColour(dc, label, GetBkColor(dc));
  DrawLabel(button, dc, {label.left + 2, label.top, label.right, label.bottom}, DT_LEFT);
}

void Paint(HWND button, const ButtonState& state) {
  PaintControl(button, [&](HDC dc, const RECT& client) {
    switch (ButtonType(button)) {
      case BS_OWNERDRAW:
        return DrawOwnerDrawn(button, state, dc, client);
      case BS_GROUPBOX:
        return PaintGroupBox(button, dc, client);
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
        return PaintCheckBox(button, state, dc, client);
    }
    // Types without a case of their own are painted as push buttons.
    PaintPushButton(button, state, dc, client);
  });
}

// A dialog uses these codes to find its buttons and to move the default mark between push buttons.
// Check boxes take the plain DLGC_BUTTON at the end, and a group box counts as static text.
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
  // The state has to be attached before the lookup below. Messages that arrive earlier find none
  // and get the default handling.
  if (message == WM_NCCREATE) AttachControlState(button, std::make_shared<ButtonState>());
  // Holding the shared_ptr keeps the state alive for the whole call, even if a parent destroys the
  // button while handling a notification.
  const std::shared_ptr<ButtonState> state = ControlStateOf<ButtonState>(button);
  if (!state) return DefWindowProcA(button, message, wparam, lparam);
  switch (message) {
    case WM_NCHITTEST:
      // A group box lies around other controls; HTTRANSPARENT lets the mouse through to the
      // windows it covers.
      return ButtonType(button) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE:
      return DialogCode(button);
    case WM_LBUTTONDOWN:
      SetFocus(button);
      // With the capture, the button-up message arrives here even when the mouse has left the
      // button.
      SetCapture(button);
      SetPressed(button, *state, true);
      return 0;
    case WM_LBUTTONUP: {
      if (!state->pressed) return 0;
      // The look and the capture are put back before Click, because the parent's handler may open
      // a dialog or destroy the button.
      SetPressed(button, *state, false);
      ReleaseCapture();
      RECT client;
      GetClientRect(button, &client);
      // Letting go outside the button cancels the click. The coordinates are read as signed since
      // a captured mouse can be left of or above the client area: (-3, 5) does not click.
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
      // Any value other than BST_CHECKED clears the mark, and no BN_CLICKED is sent.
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
      // Replaces the type bits alone; the other style bits stay as they were.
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
