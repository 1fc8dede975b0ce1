// "Edit": a single-line field that takes typing and keeps a selection, and
// a multi-line read-only text with a vertical scroll position, its long
// lines wrapped unless ES_AUTOHSCROLL. The scroll position counts the lines
// as shown.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/user/controls/control_paint.h"
#include "platform/user/controls/control_state.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"
#include "platform/user/controls/text_wrap.h"

namespace kq {
namespace {

// VisibleLines divides by this fixed height, whatever font the control has.
constexpr int kLineHeight = 13;
constexpr int kScrollBarWidth = 17;

// The text itself stays with the window; this holds only positions in it. The anchor may lie after
// the caret, so readers take the smaller and the larger of the two. `first_line` counts from zero
// among the lines of ShownLines.
class EditState : public ControlState {
 public:
  // The selection runs from anchor to caret, as byte offsets in the text.
  size_t anchor = 0;
  size_t caret = 0;
  int first_line = 0;
};

std::string TextOf(HWND edit) {
  const int length = GetWindowTextLengthA(edit);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), length + 1)));
  return text;
}

bool IsReadOnly(HWND edit) { return ControlStyle(edit) & ES_READONLY; }

// Puts `text` in place of the selection and the caret after it.
void ReplaceSelection(HWND edit, EditState& state, std::string_view text) {
  std::string whole = TextOf(edit);
  // Both ends are held to the current length, as the offsets may be older than the text. In
  // "hello" with anchor 4 and caret 1, putting in "X" replaces bytes 1 to 4 and gives "hXo", with
  // the caret at 2.
  const size_t from = std::min({state.anchor, state.caret, whole.size()});
  const size_t to = std::min(std::max(state.anchor, state.caret), whole.size());
  whole.replace(from, to - from, text);
  // Typing is no WM_SETTEXT: the user's step tells the transcript.
  StoreWindowText(edit, whole);
  state.anchor = state.caret = from + text.size();
  // Sent last, so a parent that reads the text or the selection in its handler sees the finished
  // change.
  NotifyParent(edit, EN_CHANGE);
}

void SetSelection(HWND edit, EditState& state, WPARAM start, LPARAM end) {
  const size_t length = TextOf(edit).size();
  // The start arrives as an unsigned WPARAM; going through int brings -1 back as a negative
  // number.
  const auto start_value = static_cast<intptr_t>(static_cast<int>(start));
  if (start_value < 0) {  // -1 takes the selection away
    state.anchor = state.caret;
    return;
  }
  state.anchor = std::min(static_cast<size_t>(start_value), length);
  // A negative end means the end of the text: (0, -1) on "abcde" gives anchor 0 and caret 5. An
  // end before the start is kept in that order.
  state.caret = end < 0 ? length : std::min(static_cast<size_t>(end), length);
}

// Where the lines go: the client area within the margins and left of the
// scroll bar.
RECT TextArea(HWND edit, const RECT& client) {
  RECT text = {client.left + 3, client.top + 1, client.right - 3, client.bottom - 1};
  // The bar's width takes the place of the right margin: a client area 200 wide gives text from 3
  // to 183 with the bar, and from 3 to 197 without it.
  if (ControlStyle(edit) & WS_VSCROLL) text.right = client.right - kScrollBarWidth;
  return text;
}

// The lines as the control shows them in `dc`: the text's own lines, long
// ones wrapped unless ES_AUTOHSCROLL.
std::vector<std::string> ShownLines(HWND edit, HDC dc, int width) {
  const std::string text = TextOf(edit);
  const bool wraps = !(ControlStyle(edit) & ES_AUTOHSCROLL);
  return WrapText(dc, text, wraps ? width : std::numeric_limits<int>::max());
}

// Wraps the text with the same font and width as Paint does; otherwise the scroll range would not
// match the lines drawn. Without a device context the answer is 1.
int LineCount(HWND edit) {
  if (!(ControlStyle(edit) & ES_MULTILINE)) return 1;
  const HDC dc = GetDC(edit);
  if (!dc) return 1;
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0));
  const HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  RECT client;
  GetClientRect(edit, &client);
  const RECT text = TextArea(edit, client);
  const int count = static_cast<int>(ShownLines(edit, dc, text.right - text.left).size());
  if (old_font) SelectObject(dc, old_font);
  ReleaseDC(edit, dc);
  return count;
}

int VisibleLines(HWND edit) {
  RECT client;
  GetClientRect(edit, &client);
  // A line that fits only in part is not counted: a height of 100 gives 7. The minimum of 1 keeps
  // page steps moving in a very low control.
  return std::max(1, static_cast<int>(client.bottom) / kLineHeight);
}

void Scroll(HWND edit, EditState& state, WORD request, int position) {
  const int visible = VisibleLines(edit);
  // The highest first line that still fills the view: 20 lines with 7 visible give 13, and 0 when
  // everything fits.
  const int last_first = std::max(0, LineCount(edit) - visible);
  int line = state.first_line;
  switch (request) {
    case SB_LINEUP:
      line -= 1;
      break;
    case SB_LINEDOWN:
      line += 1;
      break;
    case SB_PAGEUP:
      line -= visible;
      break;
    case SB_PAGEDOWN:
      line += visible;
      break;
    case SB_THUMBPOSITION:
      line = position;
      break;
    case SB_TOP:
      line = 0;
      break;
    case SB_BOTTOM:
      line = last_first;
      break;
  }
  // The clamp also pulls back a position left too far down after the lines became fewer. A request
  // without a case above changes nothing else, but still repaints.
  state.first_line = std::clamp(line, 0, last_first);
  InvalidateRect(edit, nullptr, TRUE);
}

void Type(HWND edit, EditState& state, WPARAM character) {
  if (IsReadOnly(edit)) return;
  if (character == VK_BACK) {
    // With a selection, backspace removes just that. Without one, the anchor moves back so that
    // ReplaceSelection has something to remove: in "aé" with the caret at 3, the search passes the
    // trail byte at 2 and stops at 1, so both bytes of "é" go.
    if (state.anchor == state.caret && state.caret > 0) {
      // Back over one whole UTF-8 character.
      const std::string text = TextOf(edit);
      size_t start = std::min(state.caret, text.size()) - 1;
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      state.anchor = start;
    }
    ReplaceSelection(edit, state, "");
    return;
  }
  // Control characters such as Tab, Enter and Escape put nothing into the text.
  if (character < 0x20) return;
  // WM_CHAR carries one byte of the ANSI code page, UTF-8 here.
  const char byte = static_cast<char>(character);
  // A character of two bytes comes through here twice, each time with its own EN_CHANGE.
  ReplaceSelection(edit, state, std::string_view(&byte, 1));
}

void MoveCaret(HWND edit, EditState& state, WPARAM key) {
  const size_t length = TextOf(edit).size();
  switch (key) {
    case VK_LEFT:
      state.caret = state.caret > 0 ? state.caret - 1 : 0;
      break;
    case VK_RIGHT:
      state.caret = std::min(state.caret + 1, length);
      break;
    case VK_HOME:
      state.caret = 0;
      break;
    case VK_END:
      state.caret = length;
      break;
    case VK_DELETE:
      if (IsReadOnly(edit)) return;
      if (state.anchor == state.caret) state.anchor = std::min(state.caret + 1, length);
      ReplaceSelection(edit, state, "");
      return;
    default:
      // Keys that type a character end here with the selection intact, so that the WM_CHAR that
      // follows can replace it.
      return;
  }
  // Moving the caret drops the selection.
  state.anchor = state.caret;
}

// A small triangle pointing up or down, centred in `box`.
void PaintArrow(HDC dc, const RECT& box, bool up) {
  constexpr int kRows = 4;
  const int middle = (box.left + box.right) / 2;
  const int top = (box.top + box.bottom - kRows) / 2;
  for (int row = 0; row < kRows; ++row) {
    // Each row is 2 * half + 1 pixels wide: 1, 3, 5, 7 from the top for an arrow pointing up, and
    // the reverse for one pointing down.
    const int half = up ? row : kRows - 1 - row;
    FillColour(dc, {middle - half, top + row, middle + half + 1, top + row + 1}, RGB(96, 96, 96));
  }
}

// The scroll bar of a multi-line edit: arrows at both ends and a thumb as
// long against the track as the visible lines against all, where the
// first visible line lies among the first lines it can be.
void PaintScrollBar(HDC dc, const RECT& bar, int first_line, int lines, int visible) {
  FillColour(dc, bar, RGB(240, 240, 240));
  Outline(dc, bar, RGB(220, 220, 220));
  // The arrow boxes are square, as high as the bar is wide.
  const int arrow = bar.right - bar.left;
  const RECT up = {bar.left, bar.top, bar.right, bar.top + arrow};
  const RECT down = {bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  for (const RECT& box : {up, down}) {
    FillColour(dc, box, RGB(225, 225, 225));
    Outline(dc, box, kControlBorder);
    PaintArrow(dc, box, &box == &up);
  }
  // A bar too short for both arrows gets a track of 0 instead of a negative one.
  const int track = std::max(0, static_cast<int>(down.top - up.bottom));
  const int shown = std::min(visible, std::max(1, lines));
  // The thumb is at least 8 pixels long unless the track itself is shorter. A bar 134 high has a
  // track of 100, so 10 visible lines of 20 give a thumb of 50.
  const int thumb = std::min(track, std::max(8, track * shown / std::max(1, lines)));
  const int last_first = std::max(0, lines - visible);
  const int top =
      up.bottom + (last_first > 0 ? (track - thumb) * std::min(first_line, last_first) / last_first
                                  : 0);
  FillColour(dc, {bar.left + 2, top, bar.right - 2, std::min<LONG>(top + thumb, down.top)},
             RGB(205, 205, 205));
}

void Paint(HWND edit, const EditState& state) {
  PaintControl(edit, [&](HDC dc, const RECT& client) {
    // A read-only edit is static text to its parent, and shows the face.
    const bool read_only = IsReadOnly(edit);
    // Set before the parent is asked, because AskParentForColours returns to these colours when
    // the parent gives no brush.
    SetBkColor(dc, read_only ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    const HBRUSH brush =
        AskParentForColours(edit, read_only ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
    // FillBackground falls back to the face colour, which suits a read-only field only; an
    // editable one without a brush needs the window colour.
    if (brush || read_only) {
      FillBackground(dc, client, brush);
    } else {
      FillColour(dc, client, GetSysColor(COLOR_WINDOW));
    }
    if (ControlStyle(edit) & WS_BORDER) Outline(dc, client, kControlBorder);
    RECT text = TextArea(edit, client);
    SetBkMode(dc, TRANSPARENT);
    if (!(ControlStyle(edit) & ES_MULTILINE)) {
      DrawTextA(dc, TextOf(edit).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      return;
    }
    const std::vector<std::string> lines = ShownLines(edit, dc, text.right - text.left);
    if (ControlStyle(edit) & WS_VSCROLL) {
      PaintScrollBar(dc, {client.right - kScrollBarWidth, client.top, client.right, client.bottom},
                     state.first_line, static_cast<int>(lines.size()), VisibleLines(edit));
    }
    DrawLines(dc, lines, static_cast<size_t>(state.first_line), text, DT_NOPREFIX);
  });
}

}  // namespace

LRESULT EditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  // Attached before the lookup below, which would otherwise find no state and leave the message to
  // the default handling.
  if (message == WM_NCCREATE) AttachControlState(edit, std::make_shared<EditState>());
  const std::shared_ptr<EditState> state = ControlStateOf<EditState>(edit);
  if (!state) return DefWindowProcA(edit, message, wparam, lparam);
  switch (message) {
    case WM_GETDLGCODE:
      // Tells a dialog to leave characters and arrow keys to this control, and that it understands
      // EM_SETSEL.
      return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcA(edit, message, wparam, lparam);
      // The old offsets and scroll position belong to the replaced text, so they start again from
      // zero.
      state->anchor = state->caret = 0;
      state->first_line = 0;
      return result;
    }
    case WM_CHAR:
      Type(edit, *state, wparam);
      return 0;
    case WM_KEYDOWN:
      MoveCaret(edit, *state, wparam);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(edit);
      state->anchor = state->caret = TextOf(edit).size();
      return 0;
    case EM_SETSEL:
      SetSelection(edit, *state, wparam, lparam);
      return 0;
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(std::min(state->anchor, state->caret));
      const auto end = static_cast<DWORD>(std::max(state->anchor, state->caret));
      // Either pointer may be null. The return value has 16 bits for each offset, so larger ones
      // come whole only through the pointers.
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = start;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = end;
      return MAKELPARAM(start, end);
    }
    case EM_REPLACESEL:
      // A null text counts as empty and just deletes the selection. ES_READONLY is not tested
      // here: it stops the user's typing and deleting, not the program's own changes.
      ReplaceSelection(edit, *state, lparam ? reinterpret_cast<const char*>(lparam) : "");
      return 0;
    case EM_SETREADONLY:
      SetWindowLongPtrA(
          edit, GWL_STYLE,
          wparam ? ControlStyle(edit) | ES_READONLY : ControlStyle(edit) & ~ES_READONLY);
      return TRUE;
    case EM_GETLINECOUNT:
      return LineCount(edit);
    case EM_GETFIRSTVISIBLELINE:
      return state->first_line;
    case WM_VSCROLL:
      // The high word holds a position for SB_THUMBPOSITION; the other requests ignore it. A
      // single-line field does not scroll.
      if (ControlStyle(edit) & ES_MULTILINE) Scroll(edit, *state, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(edit, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      Paint(edit, *state);
      return 0;
  }
  return DefWindowProcA(edit, message, wparam, lparam);
}

}  // namespace kq
