/*
 * Shows a dialog built from an in-memory resource table and turns the messages it receives into
 * text lines that a test can look up. ShowDemoDialog registers the table, then passes the observer
 * as the dialog's init parameter; WM_INITDIALOG stores that pointer in the window's user data,
 * where later messages find it. The observer guards its list with a mutex, so another thread can
 * read the lines while the dialog runs. With a null observer the dialog behaves the same but
 * records nothing.
 */
#include "tests/support/demo_dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/processes/entry.h"
#include "platform/user/controls/stock_controls.h"

namespace kqtest {
namespace {

// The texts "#201" and "#202" refer by number to the icon and bitmap entries at the end of this
// table, so they must change together with kDemoIconResource and kDemoBitmapResource. Positions
// and sizes are dialog units, not pixels.
const kq::ProgramResources kResources = {
    {{kDemoDialog,
      kDemoTitle,
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER,
      0,
      0,
      220,
      220,
      "MS Shell Dlg",
      8,
      {
          {"Edit", "", kDemoEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 120,
           12},
          {"Static", "#201", kDemoIcon, WS_VISIBLE | SS_ICON, 190, 7, 20, 20},
          {"Button", "Remember", kDemoCheck, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 24, 80,
           10},
          {"Button", "Draw", kDemoOwnerDraw, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 100, 22, 50,
           14},
          {"Button", "Group", kDemoGroup, WS_VISIBLE | BS_GROUPBOX, 7, 40, 140, 30},
          {"Static", "Label", kDemoLabel, WS_VISIBLE | SS_LEFT, 7, 76, 60, 10},
          {"Button", "Hidden", kDemoHidden, WS_TABSTOP | BS_PUSHBUTTON, 80, 76, 50, 10},
          {"Static", "#202", kDemoBitmap, WS_VISIBLE | SS_BITMAP, 160, 40, 40, 30},
          {"Edit", "", kDemoLog, WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 7, 90, 140,
           30},
          {"msctls_progress32", "", kDemoProgress, WS_VISIBLE, 7, 125, 140, 8},
          {"SysListView32", "", kDemoList, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT, 7, 138,
           200, 50},
          {"Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 196, 50, 14},
          {"Button", "Apply", kDemoApply, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 157, 196, 50,
           14},
      }}},
    {{kDemoBitmapResource, 60, 45}},
    {{kDemoIconResource, 32}},
};

void FillList(HWND list) {
  // WPARAM is the mask of style bits to change, so the list's other extended styles stay as they
  // were.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const char* headings[] = {"Name", "Size"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<char*>(headings[i]), 0, i};
    SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  const char* rows[][2] = {{"C:", "81920 MB"}, {"D:", "40960 MB"}, {"E:", "512 MB"}};
  for (int row = 0; row < 3; ++row) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<char*>(rows[row][0]);
    // Inserting an item sets the text of column 0 only. The second column needs LVM_SETITEMTEXTA,
    // which takes the row from WPARAM and the column from iSubItem.
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(rows[row][1]);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  }
}

// Null until WM_INITDIALOG has stored the pointer, because user data starts at zero; messages that
// arrive earlier are therefore not noted.
DemoObserver* ObserverOf(HWND dialog) {
  return reinterpret_cast<DemoObserver*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

void Note(HWND dialog, const std::string& line) {
  if (DemoObserver* observer = ObserverOf(dialog)) observer->Note(line);
}

}  // namespace

const kq::ProgramResources& DemoResources() { return kResources; }

void DemoObserver::Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.push_back(line);
}

// Returns a copy, so the caller can walk it without the lock while the dialog goes on adding
// lines.
std::vector<std::string> DemoObserver::Seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

// Compares whole lines: "command 1" does not match a recorded "command 10".
bool DemoObserver::Saw(const std::string& line) {
  const std::vector<std::string> seen = Seen();
  return std::find(seen.begin(), seen.end(), line) != seen.end();
}

INT_PTR DemoDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Must come before anything that calls ObserverOf, including the on_init callback below.
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
      FillList(GetDlgItem(dialog, kDemoList));
      SetDlgItemTextA(dialog, kDemoLog, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix");
      if (DemoObserver* observer = ObserverOf(dialog); observer && observer->on_init) {
        observer->on_init(dialog);
      }
      return TRUE;
    case WM_COMMAND:
      // Only the control's ID is noted, not the notification code in the high word, so an edit
      // control's focus and change notifications also appear as "command 10".
      Note(dialog, "command " + std::to_string(LOWORD(wparam)));
      if (LOWORD(wparam) == IDOK) {
        char text[256];
        GetDlgItemTextA(dialog, kDemoEdit, text, sizeof text);
        Note(dialog, std::string("edit ") + text);
        Note(dialog, "check " + std::to_string(IsDlgButtonChecked(dialog, kDemoCheck)));
      }
      // The edit text and check state are read above, while the controls still exist. The ID
      // becomes the dialog's result: 1 for OK, 2 for Cancel.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lparam);
      if (notice->code == NM_CLICK) {
        // Searching from -1 starts at the first row; the result is -1 when no row is selected.
        const LRESULT selected =
            SendMessageA(notice->hwndFrom, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        Note(dialog, "click " +
                         std::to_string(reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem) +
                         " selected " + std::to_string(selected));
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      Note(dialog, "dialog click");
      return TRUE;
    // Read-only edit controls send this message as well as statics, so the log can appear as
    // "colour 17". Returning FALSE keeps the default colours.
    case WM_CTLCOLORSTATIC:
      Note(dialog,
           "colour " + std::to_string(GetWindowLongPtrA(reinterpret_cast<HWND>(lparam), GWLP_ID)));
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      char state[16];
      std::snprintf(state, sizeof state, "0x%X", item->itemState);
      Note(dialog, "draw " + std::to_string(item->CtlID) + " " + state);
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR ShowDemoDialog(DemoObserver* observer, HWND owner) {
  // The template has to be registered first, since DialogBoxParamA looks it up by number. That
  // call returns only when the dialog has ended, so the observer must live at least as long.
  kq::RegisterResources(kq::OwnInstance(), &DemoResources());
  return DialogBoxParamA(kq::OwnInstance(), MAKEINTRESOURCEA(kDemoDialog), owner, DemoDialogProc,
                         reinterpret_cast<LPARAM>(observer));
}

}  // namespace kqtest
