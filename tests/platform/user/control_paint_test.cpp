// The stock controls as they paint into their top-level window's surface:
// the parent's colours for static text, a check box's mark, a progress
// bar's fill, clipping to a child's rectangle and region, and the GDI
// objects a dialog leaves behind.
#include <gtest/gtest.h>

#include "platform/core/show_window.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/window_object.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/scripted_user_driver.h"

namespace {

// Creates stock controls on a small page window, makes them paint, and reads the pixels back from
// the page's surface, which the children share. While painting, a control asks ParentProc for its
// colours; these are vivid enough that finding one at a point shows who painted there. A test
// builds a control with Make, calls Paint, and only then looks with At or Count. The last test
// drops the page and instead compares the number of live GDI objects around a whole dialog.
constexpr COLORREF kParentText = RGB(200, 0, 0);
constexpr COLORREF kParentBackground = RGB(255, 255, 0);
constexpr COLORREF kMark = RGB(0, 0, 0);
constexpr COLORREF kProgressFill = RGB(6, 176, 37);

// One brush serves the whole process. ParentProc hands it out for every colour request, and
// creating a new one each time would leave them piling up.
HBRUSH ParentBrush() {
  static const HBRUSH brush = CreateSolidBrush(kParentBackground);
  return brush;
}

// A page that chooses its statics' colours, as the setup pages do.
LRESULT ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The device context is the control's own, so colours set here apply to the text it draws next.
  // Transparent mode keeps the text from painting a background of its own over the fill made with
  // the returned brush.
  if (message == WM_CTLCOLORSTATIC) {
    const HDC dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, kParentText);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(ParentBrush());
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

class ControlPaint : public testing::Test {
 protected:
  void SetUp() override {
    // A class name can be registered only once per process, while SetUp runs for every test, hence
    // the static. The class has no background brush, so the page doesn't fill itself with
    // kParentBackground, and that colour can be taken as a child's work.
    static const bool registered = [] {
      WNDCLASSA page{};
      page.lpfnWndProc = ParentProc;
      page.lpszClassName = "PaintTestPage";
      return RegisterClassA(&page) != 0;
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindowExA(0, "PaintTestPage", "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    font_ = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  }
  void TearDown() override {
    // Null when a test has already destroyed the page. The children go with the page, so the font
    // is deleted only after the controls using it are gone.
    if (parent_) DestroyWindow(parent_);
    DeleteObject(font_);
  }

  // The rectangle is in page coordinates, its right and bottom edges excluded. Each control gets
  // the next id, starting from 1.
  HWND Make(const char* class_name, const char* text, DWORD style, RECT rect) {
    const HWND control =
        CreateWindowExA(0, class_name, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent_,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(++last_id_)), nullptr,
                        nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  }

  // UpdateWindow delivers the paint message before it returns, so the surface can be read right
  // after this call.
  static void Paint(HWND control) {
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
  }

  // A pixel of the page's surface, where its children paint too.
  COLORREF At(int x, int y) const {
    // The shared pointer keeps the window object alive during the read, and the lock guards its
    // surface meanwhile.
    const std::shared_ptr<kq::Window> window = kq::FindWindowObject(parent_);
    std::lock_guard<std::recursive_mutex> lock(kq::WindowLock());
    // Rows follow one another: at a width of 300, the point (120, 140) is element 140 * 300 + 120
    // = 42120. A point beyond the surface throws.
    const uint32_t pixel = window->surface.at(static_cast<size_t>(y) * window->width() + x);
    // The surface has red in bits 16 to 23 while a COLORREF has it lowest, so the channels are
    // rearranged before comparing.
    return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
  }

  int Count(RECT area, COLORREF colour) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += At(x, y) == colour;
    }
    return count;
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  int last_id_ = 0;
};

TEST_F(ControlPaint, StaticTextDrawsWithTheColoursItsParentChose) {
  const RECT rect = {10, 10, 150, 40};
  Paint(Make("Static", "Welcome", SS_LEFT, rect));
  // Only a lower bound, because the exact number of pixels depends on the font.
  EXPECT_GT(Count(rect, kParentText), 5);
  EXPECT_EQ(At(rect.right - 1, rect.bottom - 1), kParentBackground);
  EXPECT_NE(At(rect.right, rect.bottom), kParentBackground);  // not beyond the control
}

TEST_F(ControlPaint, CheckedBoxShowsItsMark) {
  const HWND box = Make("Button", "Remember", BS_AUTOCHECKBOX, {0, 50, 150, 70});
  const RECT inside = {1, 54, 12, 65};  // within the 13-pixel box's outline
  Paint(box);
  // Checked before the box is ticked, so the pixels counted later can come only from the mark.
  EXPECT_EQ(Count(inside, kMark), 0);
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  Paint(box);
  EXPECT_GT(Count(inside, kMark), 5);
}

TEST_F(ControlPaint, HalfwayProgressFillsToTheMiddle) {
  const HWND bar = Make("msctls_progress32", "", 0, {0, 100, 202, 110});
  SendMessageA(bar, PBM_SETPOS, 50, 0);
  Paint(bar);
  // Half of a bar 202 pixels wide ends near x = 101. Testing 99 and 103 leaves a small tolerance
  // on either side.
  EXPECT_EQ(At(2, 105), kProgressFill);
  EXPECT_EQ(At(99, 105), kProgressFill);
  EXPECT_NE(At(103, 105), kProgressFill);
  EXPECT_NE(At(199, 105), kProgressFill);
}

TEST_F(ControlPaint, ChildrenPaintOnlyInsideTheirRectangleAndRegion) {
  const HWND label = Make("Static", "", SS_LEFT, {100, 120, 140, 160});
  // The region is in the control's own coordinates, so its corner (0, 0) is (100, 120) on the
  // page. The window owns the region from here on, so the test doesn't delete it.
  SetWindowRgn(label, CreateRoundRectRgn(0, 0, 40, 40, 20, 20), FALSE);
  const HWND hidden = Make("Static", "", SS_LEFT, {200, 120, 240, 160});
  ShowWindow(hidden, SW_HIDE);
  Paint(label);
  Paint(hidden);
  EXPECT_EQ(At(120, 140), kParentBackground);
  EXPECT_NE(At(100, 120), kParentBackground);  // the rounded corner
  EXPECT_NE(At(139, 159), kParentBackground);
  EXPECT_NE(At(141, 140), kParentBackground);
  EXPECT_NE(At(220, 140), kParentBackground);  // a hidden child shows nothing
}

TEST_F(ControlPaint, CheckBoxesTakeTheStaticColours) {
  const RECT rect = {10, 150, 200, 170};
  Paint(Make("Button", "Remember", BS_AUTOCHECKBOX, rect));
  // A point near the top right corner, away from the box and its label, so it shows the background
  // alone.
  EXPECT_EQ(At(rect.right - 2, rect.top + 2), kParentBackground);
  EXPECT_GT(Count(rect, kParentText), 5) << "the label in the parent's colour";
}

TEST_F(ControlPaint, LongLinesOfAMultiLineEditWrapUnlessItScrollsAcross) {
  const char* text = "one two three four five six seven eight nine ten";
  for (const bool across : {false, true}) {
    // The two edits stand at different heights, so what the first one painted can't be counted for
    // the second.
    const RECT rect = {210, across ? 100 : 10, 290, across ? 180 : 90};
    // A read-only edit asks for its colours as a static does, which is why its text can be counted
    // in kParentText.
    Paint(Make("Edit", text, ES_MULTILINE | ES_READONLY | (across ? ES_AUTOHSCROLL : 0), rect));
    // The rows below the first line's.
    const int below = Count({rect.left, rect.top + 30, rect.right, rect.bottom}, kParentText);
    EXPECT_EQ(below > 0, !across) << across;
  }
}

TEST_F(ControlPaint, ADialogLeavesNoGdiObjectsBehind) {
  // The page and its font are not the dialog's.
  DestroyWindow(parent_);
  // Tells TearDown that there is no page left to destroy.
  parent_ = nullptr;
  kqtest::DemoObserver observer;
  {  // the first dialog makes what lives for the process (the stock objects)
    kqtest::ScriptedUserDriver user({"wait dialog 100", "click 1"});
    ASSERT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
  }
  // Taken after the first dialog has closed, so objects kept for the whole process are already
  // counted.
  const size_t before = kq::LiveGdiObjectCount();
  // This run also clicks control 10 before closing, so whatever that click creates must be
  // released too.
  kqtest::ScriptedUserDriver user({"wait dialog 100", "click 10", "click 1"});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
  // An empty failure means the script ran as written; without it an equal count could come from a
  // dialog that was never really used.
  EXPECT_EQ(user.failure(), "");
  EXPECT_EQ(kq::LiveGdiObjectCount(), before);
}

}  // namespace
