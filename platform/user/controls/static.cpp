// "Static": text, SS_BITMAP and SS_ICON. Without SS_NOTIFY a static lets
// clicks through to what lies below it.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/user/controls/control_paint.h"
#include "platform/user/controls/control_state.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"
#include "platform/user/controls/text_wrap.h"
#include "platform/user/resources.h"

namespace kq {
namespace {

class StaticState : public ControlState {
 public:
  HANDLE image = nullptr;
  int image_id = 0;  // the resource the template named, 0 for none
};

// "#115" names resource 115.
int ResourceIdOfText(const char* text) {
  if (!text || text[0] != '#') return 0;
  char* end = nullptr;
  const long id = std::strtol(text + 1, &end, 10);
  return *end == '\0' && id > 0 && id <= 0xFFFF ? static_cast<int>(id) : 0;
}

bool ShowsImage(HWND control) {
  const DWORD type = ControlStyle(control) & SS_TYPEMASK;
  return type == SS_ICON || type == SS_BITMAP;
}

void TakeImageFromTemplate(HWND control, StaticState& state, const CREATESTRUCTA& create) {
  state.image_id = ResourceIdOfText(create.lpszName);
  if ((create.style & SS_TYPEMASK) == SS_ICON && state.image_id) {
    state.image = LoadIconA(create.hInstance, MAKEINTRESOURCEA(state.image_id));
  } else if ((create.style & SS_TYPEMASK) == SS_BITMAP && state.image_id &&
             FindBitmapResource(create.hInstance, state.image_id)) {
    // The bitmap itself is the drawing side's; the control keeps which.
    state.image = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(state.image_id));
  }
  (void)control;
}

// An image of the program's resources as a user would see it: the icon's
// or the bitmap's pixels when the resource holds them, else a plain plate
// of its size.
void PaintImage(HWND control, const StaticState& state, HDC dc, const RECT& client) {
  const bool icon = (ControlStyle(control) & SS_TYPEMASK) == SS_ICON;
  if (icon && state.image) {
    DrawIcon(dc, client.left, client.top, static_cast<HICON>(state.image));
    return;
  }
  if (!state.image_id) return;
  const std::shared_ptr<Window> window = FindWindowObject(control);
  const BitmapResource* resource =
      window ? FindBitmapResource(window->instance, state.image_id) : nullptr;
  if (!resource) return;
  if (!DrawBitmapResource(dc, window->instance, state.image_id, client.left, client.top)) {
    const RECT plate = {client.left, client.top, client.left + resource->width,
                        client.top + resource->height};
    FillColour(dc, plate, RGB(200, 200, 200));
    Outline(dc, plate, kControlBorder);
  }
}

void PaintText(HWND control, HDC dc, const RECT& client) {
  // The parent may change the colours, the mode and the font; its brush
  // fills the background.
  const HBRUSH brush = AskParentForColours(control, WM_CTLCOLORSTATIC, dc);
  FillBackground(dc, client, brush);
  const DWORD type = ControlStyle(control) & SS_TYPEMASK;
  const std::vector<std::string> lines =
      WrapText(dc, ControlText(control), client.right - client.left);
  DrawLines(dc, lines, 0, client, type == SS_CENTER ? DT_CENTER : DT_LEFT);
}

}  // namespace

LRESULT StaticProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) AttachControlState(control, std::make_shared<StaticState>());
  const std::shared_ptr<StaticState> state = ControlStateOf<StaticState>(control);
  if (!state) return DefWindowProcA(control, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      if (ShowsImage(control)) {
        TakeImageFromTemplate(control, *state, *reinterpret_cast<const CREATESTRUCTA*>(lparam));
      }
      return 0;
    case WM_NCHITTEST:
      return (ControlStyle(control) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONUP:
      NotifyParent(control, STN_CLICKED);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      const HANDLE previous = state->image;
      state->image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wparam : lparam);
      InvalidateRect(control, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(state->image);
    case WM_PAINT:
      PaintControl(control, [&](HDC dc, const RECT& client) {
        if (ShowsImage(control)) {
          FillBackground(dc, client, AskParentForColours(control, WM_CTLCOLORSTATIC, dc));
          PaintImage(control, *state, dc, client);
        } else {
          PaintText(control, dc, client);
        }
      });
      return 0;
  }
  return DefWindowProcA(control, message, wparam, lparam);
}

}  // namespace kq
