// MessageBoxA: a "#32770" window with the text and the buttons of the
// style when there is a user; a question on the terminal when there is none.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/user/controls/control_paint.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/text_wrap.h"
#include "platform/user/dialog_box.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/user_presence.h"
#include "platform/user/window_events.h"

namespace kq {
namespace {

// The id of the box's text, as Windows gives it.
constexpr int kTextId = 0xFFFF;
// These sizes are in the units of the DialogTemplate that BoxTemplate fills. FitTextHeight works
// instead with the rectangles of the finished windows.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMargin = 7;

struct Button {
  int id;
  std::string_view text;
};

// The one list of a style's buttons, from left to right: BoxTemplate creates them from it,
// FitTextHeight moves them and BoxProc checks answers against it. A new style also needs its case
// in EscapeAnswer, AskOnTerminal and the check at the top of MessageBoxA, or it is refused or
// answered as plain OK.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
  }
  return {{IDOK, "OK"}};
}

// Esc answers Cancel where there is one, OK in a box with OK alone, and
// nothing in a Yes/No box.
int EscapeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_OKCANCEL:
      return IDCANCEL;
  }
  // 0 is the id of none of the buttons, so BoxProc finds no match and the box stays open.
  return 0;
}

// BoxProc keeps a pointer to this in the window's user data, so it must outlive the dialog.
// MessageBoxA holds it on its stack until RunDialog returns.
struct BoxParameters {
  UINT type;
};

// The control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control) {
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to its
  // parent, so both corners are converted.
  RECT rect = {};
  GetWindowRect(control, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  for (POINT& corner : corners) ScreenToClient(GetParent(control), &corner);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// As on Windows, the text wraps at the box's width limit, and the box grows
// as tall as its lines need, the buttons moving down with it.
void FitTextHeight(HWND box, UINT type) {
  const HWND text = GetDlgItem(box, kTextId);
  const HDC dc = text ? GetDC(text) : nullptr;
  if (!dc) return;
  // The text is measured in the control's own font, since a context's default font could break the
  // lines elsewhere. The old font goes back before the context is released.
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0));
  const HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  const RECT area = RectInParent(text);
  const int width = area.right - area.left;
  const int needed =
      static_cast<int>(WrapText(dc, ControlText(text), width).size()) * LineHeight(dc);
  if (old_font) SelectObject(dc, old_font);
  ReleaseDC(text, dc);
  const int grow = needed - (area.bottom - area.top);
  // The box only grows. With 5 lines of 13 pixels in an area 39 high, needed is 65 and grow 26;
  // shorter text leaves the layout of BoxTemplate alone.
  if (grow <= 0) return;
  SetWindowPos(text, nullptr, 0, 0, width, needed, SWP_NOMOVE | SWP_NOZORDER);
  for (const Button& button : ButtonsOf(type)) {
    const HWND control = GetDlgItem(box, button.id);
    if (!control) continue;
    const RECT place = RectInParent(control);
    SetWindowPos(control, nullptr, place.left, place.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // Half of the growth goes upwards: with grow at 26 the top rises by 13 and the height gains 26,
  // so the middle stays put. The children need no second move, as their places are relative to the
  // box.
  RECT frame = {};
  GetWindowRect(box, &frame);
  // Still centred where it was.
  SetWindowPos(box, nullptr, frame.left, frame.top - grow / 2, frame.right - frame.left,
               frame.bottom - frame.top + grow, SWP_NOZORDER);
}

INT_PTR BoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Stored before anything else, because the WM_COMMAND branch finds the box's style through it.
    SetWindowLongPtrA(box, GWLP_USERDATA, lparam);
    FitTextHeight(box, reinterpret_cast<const BoxParameters*>(lparam)->type);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const auto* parameters =
      reinterpret_cast<const BoxParameters*>(GetWindowLongPtrA(box, GWLP_USERDATA));
  // A command that comes before WM_INITDIALOG has stored the pointer is left unhandled.
  if (!parameters) return FALSE;
  int id = LOWORD(wparam);
  // Esc and a click on Cancel both come as IDCANCEL. In a box with OK alone this becomes IDOK; in
  // a Yes/No box it becomes 0 and nothing happens.
  if (id == IDCANCEL) id = EscapeAnswer(parameters->type);
  // Only the id of a button in this box ends it, so a command from another control, such as the
  // text, is taken without effect.
  for (const Button& button : ButtonsOf(parameters->type)) {
    if (button.id == id) EndDialog(box, id);
  }
  return TRUE;
}

// Guesses the layout from the text alone, before there is a font to measure with: 4 units for each
// char of the longest line and 8 for each line. It counts only the line breaks in the text;
// FitTextHeight later makes room for wrapped lines.
DialogTemplate BoxTemplate(std::string_view text, std::string_view caption, UINT type) {
  size_t lines = 1;
  size_t longest = 0;
  size_t current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
    } else {
      longest = std::max(longest, ++current);
    }
  }
  const std::vector<Button> buttons = ButtonsOf(type);
  // The last button has no gap after it: two buttons take 2 * 57 - 7 = 107 units, one takes 50.
  const int buttons_width = static_cast<int>(buttons.size()) * (kButtonWidth + kMargin) - kMargin;
  // For "Save changes?" with Yes and No, 13 chars give 52, raised to 60. The buttons are wider, so
  // the box is 107 + 14 = 121 wide and 8 + 14 + 21 = 43 high.
  const int text_width = std::clamp(static_cast<int>(longest) * 4, 60, 400);
  // The limit is applied before the cast, so even a very long text gives at most 320 units.
  const int text_height = static_cast<int>(std::min<size_t>(lines, 40)) * 8;
  const int width = std::max(text_width, buttons_width) + 2 * kMargin;
  const int height = text_height + kButtonHeight + 3 * kMargin;
  DialogTemplate box{0,
                     caption,
                     WS_POPUP | WS_CAPTION | DS_CENTER | DS_MODALFRAME,
                     0,
                     0,
                     width,
                     height,
                     "MS Shell Dlg",
                     8,
                     {}};
  box.controls.push_back(
      {"Static", text, kTextId, WS_VISIBLE | SS_LEFT, kMargin, kMargin, text_width, text_height});
  int x = (width - buttons_width) / 2;
  for (const Button& button : buttons) {
    // The comparison of addresses works because the loop takes each button by reference. The first
    // one becomes the default.
    const DWORD kind = &button == &buttons.front() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    box.controls.push_back({"Button", button.text, button.id, WS_VISIBLE | WS_TABSTOP | kind, x,
                            text_height + 2 * kMargin, kButtonWidth, kButtonHeight});
    x += kButtonWidth + kMargin;
  }
  return box;
}

// Without a user: the answer is a line of standard input.
int AskOnTerminal(UINT type) {
  const UINT kind = type & MB_TYPEMASK;
  // A box with OK alone has one possible answer, so nothing is read from standard input.
  if (kind != MB_OKCANCEL && kind != MB_YESNO) return IDOK;
  for (;;) {
    std::fprintf(stderr, kind == MB_YESNO ? "[y]es or [n]o? " : "[o]k or [c]ancel? ");
    char line[64];
    // At the end of the input no answer can come any more, and asking again would loop for ever.
    // The declining choice is taken.
    if (!std::fgets(line, sizeof line, stdin)) return kind == MB_YESNO ? IDNO : IDCANCEL;
    // Only the first character counts, in either case. The cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF. An empty or unknown line leads to
    // the question again.
    const char answer = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (kind == MB_YESNO && answer == 'y') return IDYES;
    if (kind == MB_YESNO && answer == 'n') return IDNO;
    if (kind == MB_OKCANCEL && answer == 'o') return IDOK;
    if (kind == MB_OKCANCEL && answer == 'c') return IDCANCEL;
  }
}

}  // namespace
}  // namespace kq

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const UINT kind = type & MB_TYPEMASK;
  // Refused before anything is printed or shown. Only the button bits are compared, so icon and
  // other style bits pass.
  if (kind != MB_OK && kind != MB_OKCANCEL && kind != MB_YESNO) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string shown_caption = caption ? caption : "Error";
  const std::string shown_text = text ? text : "";
  // Printed with or without a user. AskOnTerminal shows only the choices, so on a terminal this is
  // where the question itself appears.
  std::fprintf(stderr, "%s\n%s\n", shown_caption.c_str(), shown_text.c_str());
  int answer;
  if (kq::HasUser()) {
    kq::BoxParameters parameters{type};
    const kq::DialogTemplate box = kq::BoxTemplate(shown_text, shown_caption, type);
    answer = static_cast<int>(kq::RunDialog(nullptr, box, owner, kq::BoxProc,
                                            reinterpret_cast<LPARAM>(&parameters), true));
    // A negative result means that the dialog gave no answer: the caller gets 0 and no event is
    // recorded.
    if (answer < 0) return 0;
  } else {
    answer = kq::AskOnTerminal(type);
  }
  char style[16];
  // A 32-bit value needs at most 10 characters and the ending zero, so 16 bytes are enough.
  std::snprintf(style, sizeof style, "0x%X", type);
  kq::RecordWindowEvent("msgbox", {shown_caption, shown_text, style, std::to_string(answer)});
  return answer;
}
