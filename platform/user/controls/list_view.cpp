// "SysListView32" in report view: columns, rows of texts, selection, and
// NM_CLICK when a row is clicked.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/controls/control_paint.h"
#include "platform/user/controls/control_state.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"

namespace kq {
namespace {

struct Column {
  std::string text;
  // In pixels. It stays 0 when the column is inserted without LVCF_WIDTH, and a first column of
  // width 0 takes no click unless full-row selection is on.
  int width = 0;
};

struct Row {
  // Never empty, since InsertItem puts in the first text, but it may be shorter than the list of
  // columns. Code that reads a sub-item must check the size first, as GetItemText and Paint do.
  std::vector<std::string> texts;  // the item's, then its sub-items'
  // LVIS_ bits. Several rows may be selected at once through SetItemState, while a click leaves at
  // most one.
  UINT state = 0;
};

// One per window, attached at WM_NCCREATE. Rows have no identity beyond their position, so an
// insertion moves the indexes of those after it.
class ListViewState : public ControlState {
 public:
  DWORD extended_style = 0;
  std::vector<Column> columns;
  std::vector<Row> rows;
  int clicked_row = -1;  // the row of the last button press
};

// A row of -1 arrives in the WPARAM as a huge unsigned value and is refused like an index past the
// end. With 3 rows, 0 to 2 pass.
bool HasRow(const ListViewState& state, WPARAM row) {
  return static_cast<intptr_t>(row) >= 0 && row < state.rows.size();
}

LRESULT InsertColumn(ListViewState& state, WPARAM index, const LVCOLUMNA* column) {
  if (!column) return -1;
  Column added;
  if ((column->mask & LVCF_TEXT) && column->pszText) added.text = column->pszText;
  if (column->mask & LVCF_WIDTH) added.width = column->cx;
  // An index past the end appends: 9 with 2 columns becomes 2, and the answer tells the caller
  // where the column went.
  const size_t at = std::min(static_cast<size_t>(index), state.columns.size());
  state.columns.insert(state.columns.begin() + static_cast<std::ptrdiff_t>(at), added);
  return static_cast<LRESULT>(at);
}

// Makes a row from the item itself, so a sub-item is refused. The other cells are filled
// afterwards through SetItemText, using the index answered here.
LRESULT InsertItem(ListViewState& state, const LVITEMA* item) {
  if (!item || item->iSubItem != 0) return -1;
  Row row;
  // The first text is put in even when none is given, as an empty string, which keeps the rule
  // that a row has at least one.
  row.texts.emplace_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "");
  if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
  // A negative index becomes 0 and one too large becomes the end: with 5 rows, an iItem of 100
  // inserts at 5.
  const size_t at = std::min(static_cast<size_t>(std::max(item->iItem, 0)), state.rows.size());
  state.rows.insert(state.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return static_cast<LRESULT>(at);
}

LRESULT SetItemText(ListViewState& state, WPARAM row, const LVITEMA* item) {
  // The bound by columns keeps a stray sub-item index from growing the row without limit in the
  // resize below.
  if (!HasRow(state, row) || !item || item->iSubItem < 0 ||
      static_cast<size_t>(item->iSubItem) > std::max<size_t>(state.columns.size(), 1)) {
    return FALSE;
  }
  std::vector<std::string>& texts = state.rows[row].texts;
  // Sub-items may be set in any order, and those skipped are left empty: writing sub-item 3 to a
  // row with 1 text grows it to 4.
  if (texts.size() <= static_cast<size_t>(item->iSubItem)) texts.resize(item->iSubItem + 1);
  texts[item->iSubItem] = item->pszText ? item->pszText : "";
  return TRUE;
}

// Copies the text cut to the caller's size; the characters copied.
LRESULT GetItemText(const ListViewState& state, WPARAM row, LVITEMA* item) {
  if (!item || !item->pszText || item->cchTextMax <= 0) return 0;
  // Terminated before the checks that follow, so a missing row or sub-item leaves the caller an
  // empty string, not old buffer contents.
  item->pszText[0] = '\0';
  if (!HasRow(state, row) || item->iSubItem < 0) return 0;
  const std::vector<std::string>& texts = state.rows[row].texts;
  if (static_cast<size_t>(item->iSubItem) >= texts.size()) return 0;
  const std::string& text = texts[item->iSubItem];
  // One byte is kept for the terminator: with a cchTextMax of 5, "Alpha" is copied as "Alph" and
  // the answer is 4.
  const size_t count = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
  std::memcpy(item->pszText, text.data(), count);
  item->pszText[count] = '\0';
  return static_cast<LRESULT>(count);
}

LRESULT NextItem(const ListViewState& state, WPARAM start, LPARAM flags) {
  // The search starts after the given row. Narrowing to int brings back the sign of a -1 that was
  // widened without it: 0xFFFFFFFF becomes -1, and the search begins at row 0.
  const intptr_t from = static_cast<intptr_t>(static_cast<int>(start)) + 1;
  for (intptr_t row = std::max<intptr_t>(from, 0); row < static_cast<intptr_t>(state.rows.size());
       ++row) {
    const UINT row_state = state.rows[row].state;
    // Each flag given must hold, so both together find a row that is selected and focused. With
    // LVNI_ALL, which is 0, neither test applies and the next row is the answer.
    if ((flags & LVNI_SELECTED) && !(row_state & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(row_state & LVIS_FOCUSED)) continue;
    return row;
  }
  return -1;
}

LRESULT SetItemState(ListViewState& state, WPARAM row, const LVITEMA* item) {
  if (!item) return FALSE;
  const auto apply = [item](Row& target) {
    // Only the bits in stateMask change: a state of 3 with mask 1 and new state 0 becomes 2.
    target.state = (target.state & ~item->stateMask) | (item->state & item->stateMask);
  };
  // Row -1 addresses all rows and succeeds even on an empty list, so it must be caught before
  // HasRow, which would refuse it.
  if (static_cast<int>(row) == -1) {
    for (Row& each : state.rows) apply(each);
    return TRUE;
  }
  if (!HasRow(state, row)) return FALSE;
  apply(state.rows[row]);
  return TRUE;
}

// The row at a point of the client area, -1 for none. Without full-row
// selection only the first column takes the click.
int RowAt(const ListViewState& state, int x, int y) {
  // Needed because division rounds toward zero: without it a y of 10 would give -10 / 16 = 0 and a
  // click on the header would hit row 0.
  if (y < kListHeaderHeight) return -1;
  // A y of 53 gives 33 / 16 = 2, the third row. Paint lays out its rows with the same two heights.
  const int row = (y - kListHeaderHeight) / kListRowHeight;
  if (row >= static_cast<int>(state.rows.size())) return -1;
  const bool full_row = state.extended_style & LVS_EX_FULLROWSELECT;
  // With no columns there is no edge to test, so the row takes the click at any x.
  if (!full_row && !state.columns.empty() && x >= state.columns[0].width) return -1;
  return row;
}

// Leaves the given row as the only one selected and focused. Row -1 matches none, so a click
// outside the rows clears the selection.
void Select(ListViewState& state, int row) {
  for (size_t i = 0; i < state.rows.size(); ++i) {
    Row& each = state.rows[i];
    if (static_cast<int>(i) == row) {
      each.state |= LVIS_SELECTED | LVIS_FOCUSED;
    } else {
      each.state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
}

// The notice lives on this stack frame, which SendMessageA's waiting for the parent allows; a
// receiver that wants it later must copy it. A row of -1 is sent as well, for a click outside the
// rows.
void SendClick(HWND list, int row, LPARAM point) {
  NMITEMACTIVATE notice{};
  notice.hdr.hwndFrom = list;
  notice.hdr.idFrom = static_cast<UINT_PTR>(ControlId(list));
  notice.hdr.code = NM_CLICK;
  notice.iItem = row;
  notice.ptAction = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  SendMessageA(GetParent(list), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

// One cell's text, clipped to the cell, a little in from its left.
void DrawCell(HDC dc, const std::string& text, int left, int top, int width, int height) {
  // A left of 100 and a width of 50 give a text area from 104 to 148.
  RECT cell = {left + 4, top, left + width - 2, top + height};
  // DT_NOPREFIX draws an "&" in the text as it is instead of underlining the next character.
  DrawTextA(dc, text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The header with the columns' names, then a row of texts to each item;
// a selected row is marked in the highlight colour.
void Paint(HWND list, const ListViewState& state) {
  PaintControl(list, [&](HDC dc, const RECT& client) {
    FillColour(dc, client, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    int left = client.left;
    for (const Column& column : state.columns) {
      const RECT heading = {left, client.top, left + column.width, client.top + kListHeaderHeight};
      FillColour(dc, heading, RGB(245, 245, 245));
      FillColour(dc, {heading.right - 1, heading.top + 3, heading.right, heading.bottom - 3},
                 RGB(220, 220, 220));
      DrawCell(dc, column.text, left, client.top, column.width, kListHeaderHeight);
      left += column.width;
    }
    // The line lies inside the header's last pixel row, so it has to follow the headings, whose
    // fill would cover it.
    FillColour(dc,
               {client.left, client.top + kListHeaderHeight - 1, client.right,
                client.top + kListHeaderHeight},
               RGB(220, 220, 220));
    int top = client.top + kListHeaderHeight;
    for (const Row& row : state.rows) {
      const bool selected = row.state & LVIS_SELECTED;
      int right = client.left;
      for (const Column& column : state.columns) right += column.width;
      // The highlight spans the columns' total width, not the client area's, and comes before the
      // texts so they stay on top.
      if (selected)
        FillColour(dc, {client.left, top, right, top + kListRowHeight}, kControlHighlight);
      SetTextColor(dc, selected ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOWTEXT));
      int cell_left = client.left;
      for (size_t i = 0; i < state.columns.size(); ++i) {
        if (i < row.texts.size()) {
          DrawCell(dc, row.texts[i], cell_left, top, state.columns[i].width, kListRowHeight);
        }
        cell_left += state.columns[i].width;
      }
      top += kListRowHeight;
    }
    // Last, so that the fills above don't cover the border.
    if (ControlStyle(list) & WS_BORDER) Outline(dc, client, kControlBorder);
  });
}

}  // namespace

LRESULT ListViewProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) AttachControlState(list, std::make_shared<ListViewState>());
  // Messages that come before WM_NCCREATE find no state and go to the default procedure. The local
  // shared_ptr keeps the state alive for the whole call, even if a handler leads to the window's
  // end.
  const std::shared_ptr<ListViewState> state = ControlStateOf<ListViewState>(list);
  if (!state) return DefWindowProcA(list, message, wparam, lparam);
  switch (message) {
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD previous = state->extended_style;
      // A mask of 0 means all bits. Otherwise bits outside it survive: 0x20 with mask 0x1 and
      // value 0x1 becomes 0x21.
      const DWORD mask = wparam ? static_cast<DWORD>(wparam) : 0xFFFFFFFF;
      state->extended_style = (previous & ~mask) | (static_cast<DWORD>(lparam) & mask);
      return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return state->extended_style;
    case LVM_INSERTCOLUMNA:
      return InsertColumn(*state, wparam, reinterpret_cast<const LVCOLUMNA*>(lparam));
    case LVM_INSERTITEMA:
      // This only marks the area; the new row is in place by the time WM_PAINT draws it.
      InvalidateRect(list, nullptr, TRUE);
      return InsertItem(*state, reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_SETITEMTEXTA:
      InvalidateRect(list, nullptr, TRUE);
      return SetItemText(*state, wparam, reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_GETITEMTEXTA:
      return GetItemText(*state, wparam, reinterpret_cast<LVITEMA*>(lparam));
    case LVM_GETNEXTITEM:
      return NextItem(*state, wparam, lparam);
    case LVM_GETITEMSTATE:
      return HasRow(*state, wparam) ? state->rows[wparam].state & static_cast<UINT>(lparam) : 0;
    case LVM_SETITEMSTATE:
      InvalidateRect(list, nullptr, TRUE);
      return SetItemState(*state, wparam, reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(state->rows.size());
    case LVM_DELETEALLITEMS:
      state->rows.clear();
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
      SetFocus(list);
      state->clicked_row = RowAt(*state, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      Select(*state, state->clicked_row);
      InvalidateRect(list, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP:
      // The row is that of the press and the point that of the release, so after a drag the two
      // may not agree.
      SendClick(list, state->clicked_row, lparam);
      return 0;
    case WM_PAINT:
      Paint(list, *state);
      return 0;
  }
  return DefWindowProcA(list, message, wparam, lparam);
}

}  // namespace kq
