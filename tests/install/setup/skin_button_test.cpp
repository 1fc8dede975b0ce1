// The skinned push button: its gradient in each state and at any height,
// its frames under the mouse and with the focus, its text when pressed or
// disabled, and a subclassed button that has no object.
#include "install/setup/skin_button.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "install/setup/page_window.h"
#include "platform/gdi/fonts.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/own_machine_root.h"

namespace {

// The canvases start out in this colour. The gradient's channels stay between 234 and 255, so a
// pixel that still holds the marker was never painted.
constexpr COLORREF kMarker = RGB(1, 2, 3);

// A page window that passes WM_DRAWITEM on as the wizard's pages do.
LRESULT PageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // An owner-drawn button paints nothing itself but sends WM_DRAWITEM to its parent.
  // DefWindowProcA would not draw the skin, so the page has to route this message on.
  if (message == WM_DRAWITEM) return kq_setup::PageDefaultProc(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

class SkinButtonTest : public OwnMachineRootTest {
 protected:
  // 100 wide and 26 high, in page coordinates. The canvases that take a whole button repeat that
  // size as literals, so a change here must be made there too.
  static constexpr RECT kButtonRect = {20, 20, 120, 46};

  void SetUp() override {
    OwnMachineRootTest::SetUp();
    // A class name can be registered only once in a process, while SetUp runs before each test.
    // The static initialiser registers it the first time and keeps the answer for later tests.
    static const bool registered = [] {
      WNDCLASSA page{};
      page.lpfnWndProc = PageProc;
      page.lpszClassName = "SkinButtonTestPage";
      return RegisterClassA(&page) != 0;
    }();
    ASSERT_TRUE(registered);
    page_ = CreateWindowExA(0, "SkinButtonTestPage", "page", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                            nullptr, nullptr, nullptr, nullptr);
    font_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  }
  void TearDown() override {
    // The page goes first and takes its child buttons with it. They hold the font by handle
    // without owning it, so it may be deleted only after them.
    DestroyWindow(page_);
    DeleteObject(font_);
    OwnMachineRootTest::TearDown();
  }

  HWND MakeButton(DWORD type, const char* text = "&Next >") {
    const HWND button = CreateWindowExA(
        0, "Button", text, WS_CHILD | WS_VISIBLE | type, kButtonRect.left, kButtonRect.top,
        kButtonRect.right - kButtonRect.left, kButtonRect.bottom - kButtonRect.top, page_,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(1001)), nullptr, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return button;
  }

  static void Paint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    // UpdateWindow delivers WM_PAINT before it returns, so the caller can read pixels straight
    // away without running a message loop.
    UpdateWindow(window);
  }

  // A pixel of the button as the page shows it; (x, y) from its top left.
  COLORREF ButtonPixel(int x, int y) const {
    return kqtest::SurfacePixel(page_, kButtonRect.left + x, kButtonRect.top + y);
  }

  // Draws the button's item into `canvas` with `state`, as the page would.
  static void DrawInto(kq_setup::SkinButton& skin, HWND button, const kqtest::MemoryCanvas& canvas,
                       UINT state) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 1001;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = button;
    item.hDC = canvas.dc();
    // The item starts at (0, 0), not at the button's place on the page, so canvas coordinates are
    // button coordinates.
    item.rcItem = {0, 0, kButtonRect.right - kButtonRect.left,
                   kButtonRect.bottom - kButtonRect.top};
    skin.DrawItem(item);
  }

  HWND page_ = nullptr;
  HFONT font_ = nullptr;
  // Outlives the page, whose buttons it may be attached to.
  kq_setup::SkinButton skin_;
};

// The 64 colours of one state, as the gradient makes them.
std::set<COLORREF> StateColours(bool hover, bool highlighted) {
  // Integer division lets neighbouring steps share a colour, so the set holds fewer than 64
  // entries. The last step, i = 63, gives 255 - 21 = 234, 255 - 15 = 240 or 255 - 12 = 243 for the
  // divisors 3, 4 and 5, which are the end colours the tests expect.
  std::set<COLORREF> colours;
  for (int i = 0; i < 64; ++i) {
    const int red_green = hover ? 255 - i / 4 : 255 - i / 3;
    const int blue = highlighted ? (hover ? 255 - i / 3 : 255 - i / 4) : 255 - i / 5;
    colours.insert(RGB(red_green, red_green, blue));
  }
  return colours;
}

using SkinButton = SkinButtonTest;

// Hover decides red and green, and hover together with the highlight decides blue. Focus, pressed
// and default each count as highlighted, so without hover all three end in the same colour.
TEST_F(SkinButton, FirstAndLastRowsFollowHoverAndHighlight) {
  const HWND button = MakeButton(BS_OWNERDRAW);
  const struct {
    bool hover;
    UINT state;
    COLORREF last;
  } cases[] = {{false, 0, RGB(234, 234, 243)},
               {false, ODS_FOCUS, RGB(234, 234, 240)},
               {false, ODS_SELECTED, RGB(234, 234, 240)},
               {false, ODS_DEFAULT, RGB(234, 234, 240)},
               {true, 0, RGB(240, 240, 243)},
               {true, ODS_FOCUS, RGB(240, 240, 234)}};
  for (const auto& test : cases) {
    kq_setup::SkinButton skin;
    // The message goes straight to the object, which is not attached to the button, so nothing of
    // one case carries over to the next.
    if (test.hover) skin.WindowProc(button, WM_MOUSEHOVER, 0, 0);
    const kqtest::MemoryCanvas scratch(100, 26, kMarker);
    DrawInto(skin, button, scratch, test.state);  // sets the highlight as a draw does
    const kqtest::MemoryCanvas canvas(8, 80, kMarker);
    // The bottom row is painted too: rows 10 to 73 are 64 rows, one for each gradient step, so row
    // 73 shows step 63 exactly.
    skin.FillGradient(canvas.dc(), {0, 10, 8, 73});
    EXPECT_EQ(canvas.At(4, 10), RGB(255, 255, 255)) << test.hover << " " << test.state;
    EXPECT_EQ(canvas.At(4, 73), test.last) << test.hover << " " << test.state;
  }
}

// The bottom edge is inclusive and the right edge is not. Height 0 therefore still paints one row,
// height 1 paints rows 20 and 21, and a negative height paints nothing. Columns 0 and 5 lie just
// outside the rectangle and must keep the marker.
TEST_F(SkinButton, EveryHeightKeepsToItsRowsAndBrushes) {
  const std::set<COLORREF> colours = StateColours(false, false);
  const COLORREF first = RGB(255, 255, 255);
  const COLORREF last = RGB(234, 234, 243);
  for (int height : {0, 1, 2, 5, 200, -1, -7}) {
    kq_setup::SkinButton skin;
    const kqtest::MemoryCanvas canvas(6, 240, kMarker);
    const int top = 20;
    skin.FillGradient(canvas.dc(), {1, top, 5, top + height});
    for (int y = 0; y < 240; ++y) {
      const bool painted = height >= 0 && y >= top && y <= top + height;
      const COLORREF pixel = canvas.At(2, y);
      if (!painted) {
        EXPECT_EQ(pixel, kMarker) << "height " << height << " row " << y;
        continue;
      }
      EXPECT_EQ(colours.count(pixel), 1u) << "height " << height << " row " << y;
      EXPECT_EQ(canvas.At(0, y), kMarker) << "left of the rectangle";
      EXPECT_EQ(canvas.At(5, y), kMarker) << "right of the rectangle";
    }
    if (height < 0) continue;
    EXPECT_EQ(canvas.At(2, top), first) << height;
    // At height 0 the single row is the first one and shows the first colour, so there is no
    // separate last row to compare.
    if (height >= 1) {
      EXPECT_EQ(canvas.At(2, top + height), last) << height;
    }
  }
}

// Each message only changes the button's state; the picture is compared after a Paint. The frame's
// left side is sampled at half height, away from the corners.
TEST_F(SkinButton, HoverLeaveAndFocusSwitchTheFrame) {
  const HWND button = MakeButton(BS_OWNERDRAW);
  kq_setup::SkinButton& skin = skin_;
  skin.Attach(button);
  const int left = GetSystemMetrics(SM_CXEDGE);
  const int middle = (kButtonRect.bottom - kButtonRect.top) / 2;
  const COLORREF hover_left = RGB(250, 196, 88);
  const COLORREF focus_left = RGB(153, 198, 252);

  Paint(button);
  EXPECT_NE(ButtonPixel(left, middle), hover_left) << "no frame at rest";
  SendMessageA(button, WM_MOUSEHOVER, 0, 0);
  EXPECT_TRUE(skin.hover());
  Paint(button);
  EXPECT_EQ(ButtonPixel(left, middle), hover_left);
  SendMessageA(button, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(skin.hover());
  Paint(button);
  EXPECT_NE(ButtonPixel(left, middle), hover_left);
  EXPECT_EQ(StateColours(false, false).count(ButtonPixel(left, middle)), 1u) << "gradient";

  SetFocus(button);
  Paint(button);
  // One pixel further in than the hover check, because the focus rectangle runs along the column
  // at `left` and may have inverted the pixel there.
  EXPECT_EQ(ButtonPixel(left + 1, middle), focus_left) << "inside the focus rectangle's reach";
  // The focus rectangle inverts every other pixel of the frame's edge.
  std::set<COLORREF> edge;
  for (int y = 6; y < 20; ++y) edge.insert(ButtonPixel(left, y));
  EXPECT_TRUE(edge.count(focus_left));
  EXPECT_GE(edge.size(), 2u) << "dotted focus rectangle";
}

TEST_F(SkinButton, PressedTextMovesAndDisabledTextIsEmbossed) {
  const HWND button = MakeButton(BS_OWNERDRAW, "Install");
  kq_setup::SkinButton skin;
  // The bounding box of the dark (text) pixels inside the black outline.
  const int edge = GetSystemMetrics(SM_CXEDGE) + 1;
  const auto text_box = [edge](const kqtest::MemoryCanvas& canvas) {
    // The box starts inside out, so the first dark pixel sets all four sides. With no dark pixel
    // it stays that way and left remains 1000, which the disabled check below relies on.
    RECT box = {1000, 1000, -1, -1};
    for (int y = edge; y < 26 - edge; ++y) {
      for (int x = edge; x < 100 - edge; ++x) {
        // Green separates ink from face: the gradient never falls below 234 and the grey of
        // disabled text is about 160, so only the dark enabled text counts.
        if (GetGValue(canvas.At(x, y)) >= 128) continue;
        box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
               std::max<LONG>(box.right, x), std::max<LONG>(box.bottom, y)};
      }
    }
    return box;
  };
  const kqtest::MemoryCanvas rest(100, 26, kMarker);
  const kqtest::MemoryCanvas pressed(100, 26, kMarker);
  DrawInto(skin, button, rest, 0);
  DrawInto(skin, button, pressed, ODS_SELECTED);
  const RECT at_rest = text_box(rest);
  const RECT when_pressed = text_box(pressed);
  ASSERT_LT(at_rest.left, at_rest.right) << "the text is drawn";
  EXPECT_EQ(when_pressed.left, at_rest.left + 1);
  EXPECT_EQ(when_pressed.top, at_rest.top + 1);

  const kqtest::MemoryCanvas disabled(100, 26, kMarker);
  DrawInto(skin, button, disabled, ODS_DISABLED);
  // Shadow-grey text (160) mixed into the light face, with no darker ink.
  int shadow = 0;
  for (int y = edge; y < 26 - edge; ++y) {
    for (int x = edge; x < 100 - edge; ++x) {
      const int green = GetGValue(disabled.At(x, y));
      shadow += green >= 150 && green < 200;
    }
  }
  EXPECT_GT(shadow, 10) << "embossed text";
  EXPECT_GT(text_box(disabled).left, 100) << "no text in the enabled colour";
  // With an edge of 2 this is row 24, the last gradient row. Its blue is 243 and not 240, so the
  // highlight from the pressed draw with the same object has not stuck.
  const int bottom = 26 - GetSystemMetrics(SM_CYEDGE);
  EXPECT_EQ(disabled.At(5, bottom), RGB(234, 234, 243)) << "the gradient is still there";
}

// The subclass procedure is installed by hand, without Attach, so the window's user data stays
// zero. Mouse and paint messages must then still reach the button class, whose face of 225 is
// darker than any gradient colour.
TEST_F(SkinButton, ButtonWithoutAnObjectStillWorks) {
  const HWND button = MakeButton(BS_PUSHBUTTON);
  SetWindowLongPtrA(button, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(&kq_setup::SkinButtonSubclassProc));
  ASSERT_EQ(GetWindowLongPtrA(button, GWLP_USERDATA), 0);
  SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  Paint(button);
  EXPECT_EQ(ButtonPixel(10, 2), RGB(225, 225, 225)) << "painted by the button class";
}

}  // namespace
