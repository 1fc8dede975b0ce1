// The stock controls' messages and their answers to the mouse: check box,
// edit typing and selection, read-only scrolling, progress range, list
// rows, owner-drawn states, labels and hidden controls that let clicks
// through.
#include "platform/user/controls/stock_controls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/processes/entry.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using kqtest::DemoObserver;
using kqtest::ScriptedUserDriver;

// Gives each test a fresh popup, never shown, to hold the controls that Make creates. Tests that
// open the demo dialog bring their own windows and leave this one alone.
class StockControls : public testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "Static", "parent", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                              nullptr, nullptr);
    // A fatal failure in SetUp keeps the test body from running without a parent.
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

  // For a child window the menu argument carries the control's id, widened to pointer size before
  // the cast. The fixed height of 40 pixels matters: the scrolling test counts on the number of
  // lines that fit in it.
  HWND Make(const char* class_name, DWORD style, int id) {
    return CreateWindowExA(0, class_name, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 40, parent_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }

  // Text beyond 255 characters is cut, as the buffer also holds the closing NUL.
  static std::string Text(HWND window) {
    char text[256];
    GetWindowTextA(window, text, sizeof text);
    return text;
  }

  HWND parent_ = nullptr;
};

TEST_F(StockControls, EditTypesOverItsSelectionAndReadOnlyScrolls) {
  const HWND edit = Make("Edit", ES_AUTOHSCROLL, 1);
  for (char c : std::string("abc")) SendMessageA(edit, WM_CHAR, c, 0);
  EXPECT_EQ(Text(edit), "abc");
  // The selection from 1 to 2 covers the "b", so the typed X takes its place. The caret then
  // stands behind the X with nothing selected, and the backspace removes just the X, leaving "ac".
  SendMessageA(edit, EM_SETSEL, 1, 2);
  SendMessageA(edit, WM_CHAR, 'X', 0);
  EXPECT_EQ(Text(edit), "aXc");
  SendMessageA(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(Text(edit), "ac");
  // An end of -1 selects up to the end of the text, which EM_GETSEL reports as the real length, 2.
  // Both variables start at 9 so that an answer that was not written shows.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  DWORD start = 9, end = 9;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);

  // Read-only stops typing, not the program: SetWindowTextA fills the control, while the typed "z"
  // changes nothing.
  const HWND log = Make("Edit", ES_MULTILINE | ES_READONLY | WS_VSCROLL, 2);
  SetWindowTextA(log, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
  SendMessageA(log, WM_CHAR, 'z', 0);
  EXPECT_EQ(Text(log).substr(0, 3), "1\r\n");
  EXPECT_EQ(SendMessageA(log, EM_GETLINECOUNT, 0, 0), 8);
  SendMessageA(log, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  // 40 pixels show three lines: the last first line is 5.
  SendMessageA(log, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  // Already at the last first line, a further page down must not scroll past it.
  SendMessageA(log, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
}

TEST_F(StockControls, ProgressPositionStaysInItsRange) {
  const HWND bar = Make("msctls_progress32", 0, 3);
  // The message answers with the range it replaces, here the default of 0 to 100, with the lower
  // limit in the low word.
  EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(10, 20)), MAKELPARAM(0, 100));
  struct Case {
    int asked;
    int kept;
  };
  // PBM_SETPOS returns the position before the call. The first is 10 because the new range has
  // already lifted the initial 0 to its lower limit. Then 5 returns 15 and is kept as 10, 25
  // returns 10 and is kept as 20, and 20 returns 20.
  int previous = 10;
  for (const Case& tried : {Case{15, 15}, Case{5, 10}, Case{25, 20}, Case{20, 20}}) {
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, tried.asked, 0), previous);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), tried.kept) << tried.asked;
    previous = tried.kept;
  }
}

TEST_F(StockControls, ListRowsAnswerAndMissingRowsFail) {
  const HWND list = Make("SysListView32", LVS_REPORT, 4);
  // The answer is the former extended style, still 0; the first argument is the mask of the bits
  // to change.
  EXPECT_EQ(
      SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT),
      0);
  EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
  char name[] = "Name";
  LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 50, name, 0, 0};
  EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
  char drive[] = "C:";
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = 5;  // past the end: appended
  item.pszText = drive;
  // The answer is the index the row really got: 0 in an empty list, not the 5 asked for.
  EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  char size[] = "81920 MB";
  item.iSubItem = 1;
  item.pszText = size;
  // The row is taken from the message's first argument, so the 5 still in iItem does not matter.
  // Text for subitem 1 is accepted although only column 0 has been inserted.
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_FALSE(SendMessageA(list, LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item)));

  // Cut to the caller's size, NUL-ended.
  char text[4] = "zzz";
  item.pszText = text;
  item.cchTextMax = sizeof text;
  // The buffer of 4 takes three characters of "81920 MB" and the NUL; the count returned leaves
  // out the NUL.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item)), 3);
  EXPECT_STREQ(text, "819");
  // Row 7 does not exist. The buffer still holds "819" from the call before, so the empty string
  // proves that it is cleared on failure.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 7, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_STREQ(text, "");

  // The search begins behind the given index, so -1 includes row 0. Starting from 0 finds nothing,
  // as the list has just that one row.
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 0, LVNI_ALL), -1);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED), 0);
}

TEST_F(StockControls, ClicksReachControlsOrLetThemThrough) {
  struct Case {
    std::vector<std::string> steps;
    std::vector<std::string> seen;
  };
  // Each case lists driver steps and notices the dialog must have reported. Two clicks on check
  // box 11 set it and clear it again, hence "check 0". Typing twice into edit 10 leaves only the
  // second text, so a type step replaces what was there.
  const Case cases[] = {
      {{"select 19 1"}, {"click 1 selected 1"}},
      {{"select 19 2", "select 19 0"}, {"click 2 selected 2", "click 0 selected 0"}},
      // A label without SS_NOTIFY, a hidden button and a group box let the
      // click reach the dialog.
      {{"click 14"}, {"dialog click"}},
      {{"click 20"}, {"dialog click"}},
      {{"click 13"}, {"dialog click"}},
      {{"click 11"}, {"command 11", "check 1"}},
      {{"click 11", "click 11"}, {"check 0"}},
      // Pressed and focused while the button is down, focused after.
      {{"click 12"}, {"draw 12 0x11", "draw 12 0x10"}},
      {{"type 10 hello"}, {"edit hello"}},
      {{"type 10 hello", "type 10 hi there"}, {"edit hi there"}},
  };
  for (const Case& tried : cases) {
    // The shared first step waits for the dialog and the shared last one closes it with IDOK.
    // Dialog, observer and driver are new for each case, so no check mark or text carries over.
    std::vector<std::string> steps = {"wait dialog 100"};
    steps.insert(steps.end(), tried.steps.begin(), tried.steps.end());
    steps.push_back("click 1");
    DemoObserver observer;
    ScriptedUserDriver user(steps);
    EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK) << tried.steps[0];
    EXPECT_EQ(user.failure(), "");
    // Only the presence of each notice is checked, not their order or what else was seen.
    for (const std::string& notice : tried.seen) {
      EXPECT_TRUE(observer.Saw(notice)) << notice << " after " << tried.steps[0];
    }
  }
}

TEST_F(StockControls, StaticsTakeTheirImagesAndAskTheirParent) {
  DemoObserver observer;
  bool has_icon = false;
  bool has_bitmap = false;
  observer.on_init = [&](HWND dialog) {
    // Loading the same icon resource again gives the same handle, which is what makes this
    // comparison with the control's icon meaningful.
    const HICON icon = LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(kqtest::kDemoIconResource));
    has_icon = icon && SendMessageA(GetDlgItem(dialog, kqtest::kDemoIcon), STM_GETICON, 0, 0) ==
                           reinterpret_cast<LRESULT>(icon);
    has_bitmap =
        SendMessageA(GetDlgItem(dialog, kqtest::kDemoBitmap), STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
    // Disabled before the button is first drawn, so that its parent gets a draw request with the
    // disabled state, 0x4, checked below.
    EnableWindow(GetDlgItem(dialog, kqtest::kDemoOwnerDraw), FALSE);
  };
  ScriptedUserDriver user({"wait dialog 100", "click 1"});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
  EXPECT_TRUE(has_icon);
  EXPECT_TRUE(has_bitmap);
  // Label 14 had its parent asked for colours before it was drawn.
  EXPECT_TRUE(observer.Saw("colour 14"));
  EXPECT_TRUE(observer.Saw("draw 12 0x4"));
}

}  // namespace
