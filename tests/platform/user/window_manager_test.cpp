// Windows without a display: handles, procedures and their chains, stored
// values, regions and Z order in hit-testing, the paint cycle, mouse
// tracking, screen settings.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/last_error.h"
#include "platform/core/show_window.h"
#include "platform/core/windows_errors.h"
#include "platform/modules/module_table.h"
#include "platform/processes/entry.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"
#include "platform/user/mouse_input.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using WindowManager = OwnMachineRootTest;

// SS_NOTIFY makes the static take part in hit-testing; without it clicks would pass through the
// window and the tests by point would not find it.
HWND MakeTopLevel(const char* title, int x, int y, int width, int height) {
  return CreateWindowExA(0, "Static", title, WS_POPUP | WS_VISIBLE | SS_NOTIFY, x, y, width, height,
                         nullptr, nullptr, kq::OwnInstance(), nullptr);
}

TEST_F(WindowManager, DestroyedForgedAndWrongArgumentsAreRefused) {
  const HWND window = MakeTopLevel("gone", 0, 0, 50, 50);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  RECT rect;
  const HWND forged = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777));
  // One handle was valid once, the other was never given out; both must be refused alike. The last
  // error is cleared before the calls so that a value left by an earlier one cannot pass for the
  // expected answer.
  for (HWND stale : {window, forged}) {
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(stale, &rect));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    // A text length of 0 is also a proper answer, so only the last error tells the refusal from an
    // empty title.
    EXPECT_EQ(SendMessageA(stale, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(IsWindow(stale));
  }
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  const HWND live = MakeTopLevel("live", 0, 0, 50, 50);
  EXPECT_FALSE(GetWindowRect(live, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Zero is also what an unset value reads as; the last error shows that index 99 was refused.
  EXPECT_EQ(GetWindowLongPtrA(live, 99), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(4242)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(GetDlgItem(live, 5), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  DestroyWindow(live);
}

// A subclass that counts what passes and hands it on.
std::atomic<int> passed_through{0};
// A window procedure gets no argument of the test's own, so the next one in the chain is kept
// here. It must be set before a message reaches CountingProc.
WNDPROC previous_procedure = nullptr;
LRESULT CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == BM_SETCHECK) ++passed_through;
  return CallWindowProcA(previous_procedure, window, message, wparam, lparam);
}

TEST_F(WindowManager, SubclassChainAndPointerSizedUserData) {
  const HWND parent = MakeTopLevel("parent", 0, 0, 100, 100);
  const HWND box = CreateWindowExA(0, "Button", "box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0,
                                   0, 50, 20, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  const UINT_PTR class_procedure = GetClassLongPtrA(box, GCLP_WNDPROC);
  // The call returns the procedure it replaces, which for a window not yet subclassed is the
  // class's own.
  previous_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(previous_procedure), class_procedure);
  // Subclassing changes this one window; the procedure stored with the class stays as it was.
  EXPECT_EQ(GetClassLongPtrA(box, GCLP_WNDPROC), class_procedure);

  // The message is counted once on its way and still reaches the button's own procedure, so the
  // check is set. The parent finds the same state through the child's id, 7.
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(passed_through, 1);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(IsDlgButtonChecked(parent, 7));

  // Both 32-bit halves are filled and differ, so a value cut to 32 bits anywhere would not compare
  // equal.
  const LONG_PTR wide_pointer = static_cast<LONG_PTR>(0x123456789ABCDEF0ull);
  SetWindowLongPtrA(box, GWLP_USERDATA, wide_pointer);
  EXPECT_EQ(GetWindowLongPtrA(box, GWLP_USERDATA), wide_pointer);
  DestroyWindow(parent);
  // Destroying the parent takes its children along.
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(WindowManager, HitTestingKeepsToZOrderRegionsAndVisibility) {
  const HWND below = MakeTopLevel("below", 100, 100, 200, 200);
  const HWND above = MakeTopLevel("above", 150, 150, 200, 200);
  // The windows overlap from 150 to 300 in both directions. (160, 160) lies in both and goes to
  // the later, upper one; (110, 110) lies only in the first.
  EXPECT_EQ(kq::WindowAtPoint({160, 160}), above);
  EXPECT_EQ(kq::WindowAtPoint({110, 110}), below);
  // The zero position and size are ignored because of the two flags; only the Z order changes.
  ASSERT_TRUE(SetWindowPos(above, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(kq::WindowAtPoint({160, 160}), below);

  // A button with round corners of 40: its corner lets the click through.
  const HWND button = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50,
                                      below, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  // Once set, the region belongs to the window, so the test does not delete it. The button's
  // origin on the screen is 100 + 10 = 110. Corner ellipses of 40 have a radius of 20, and the
  // point (1, 1) is about 27 from the arc's centre at (20, 20), so it falls outside.
  ASSERT_EQ(SetWindowRgn(button, CreateRoundRectRgn(0, 0, 100, 50, 40, 40), TRUE), 1);
  EXPECT_EQ(kq::WindowAtPoint({100 + 10 + 50, 100 + 10 + 25}), button);
  EXPECT_EQ(kq::WindowAtPoint({100 + 10 + 1, 100 + 10 + 1}), below);
  ShowWindow(button, SW_HIDE);
  EXPECT_EQ(kq::WindowAtPoint({100 + 10 + 50, 100 + 10 + 25}), below);

  POINT point{0, 0};
  // Coordinates are still converted for the button although it is hidden now.
  ASSERT_TRUE(ClientToScreen(button, &point));
  EXPECT_EQ(point.x, 110);
  EXPECT_EQ(point.y, 110);
  ASSERT_TRUE(ScreenToClient(button, &point));
  EXPECT_EQ(point.x, 0);
  DestroyWindow(below);
  DestroyWindow(above);
}

TEST_F(WindowManager, ScreenSettingsReachMetricsAndDeviceContexts) {
  WriteSettings("screen-size = 800x600\nscreen-dpi = 120\n");
  // The edge stays 2 pixels wide at 120 dpi: this metric does not grow with the resolution.
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  const HWND window = MakeTopLevel("dc", 0, 0, 10, 10);
  const HDC dc = GetDC(window);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  // A released context no longer answers with the screen's values but with 0.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
  DestroyWindow(window);

  // The screen's own context, without a window, answers the same.
  const HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 120);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0);
}

// A window that invalidates itself in WM_PAINT before BeginPaint.
std::atomic<int> paints{0};
// BeginPaint clears the whole update region, including what InvalidateRect has just added. If that
// addition outlived the paint cycle, each WM_PAINT would ask for the next and painting would never
// end.
LRESULT SelfInvalidatingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return DefWindowProcA(window, message, wparam, lparam);
  ++paints;
  InvalidateRect(window, nullptr, TRUE);
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  return 0;
}

TEST_F(WindowManager, InvalidateInsidePaintBeforeBeginPaintPaintsOnce) {
  static const WNDCLASSA painter{
      0,       SelfInvalidatingProc, 0, 0, nullptr, nullptr, nullptr, nullptr,
      nullptr, "SelfInvalidating"};
  RegisterClassA(&painter);
  kqtest::DemoObserver observer;
  // The window is a child of the dialog so that the dialog's message loop brings it its WM_PAINT.
  observer.on_init = [](HWND dialog) {
    CreateWindowExA(0, "SelfInvalidating", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, dialog,
                    reinterpret_cast<HMENU>(90), nullptr, nullptr);
  };
  kqtest::ScriptedUserDriver user({"wait dialog 100", "click 1"});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
  EXPECT_EQ(user.failure(), "");
  EXPECT_EQ(paints, 1);
}

// Counts hover and leave notices; tracks them through comctl32 when asked.
std::atomic<int> hovers{0};
std::atomic<int> leaves{0};
std::atomic<bool> track{false};
// True from an accepted request until the mouse leaves. A hover notice does not clear it, so
// further moves inside the window do not ask again.
std::atomic<bool> tracking{false};
LRESULT HoverProbeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (track && !tracking) {
        const HMODULE comctl = LoadLibraryA("comctl32.dll");
        using TrackFunction = BOOL (*)(LPTRACKMOUSEEVENT);
        // The function is looked up by name in the loaded library, as a program without a link to
        // comctl32 would do. The pointer is used only before FreeLibrary.
        auto track_mouse = kq::ExportAs<TrackFunction>(GetProcAddress(comctl, "_TrackMouseEvent"));
        // The last field is the hover time of 1 millisecond, which keeps the test short.
        TRACKMOUSEEVENT request{sizeof request, TME_HOVER | TME_LEAVE, window, 1};
        tracking = track_mouse && track_mouse(&request);
        FreeLibrary(comctl);
      }
      return 0;
    case WM_MOUSEHOVER:
      ++hovers;
      return 0;
    case WM_MOUSELEAVE:
      tracking = false;
      ++leaves;
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(WindowManager, TrackedMouseHoversOnceAndLeavesOnce) {
  static const WNDCLASSA probe{0,       HoverProbeProc, 0,       0,       nullptr,
                               nullptr, nullptr,        nullptr, nullptr, "HoverProbe"};
  RegisterClassA(&probe);
  struct Case {
    bool track;
    int hovers;
    int leaves;
  };
  // The second case moves the mouse in the same way without a request: hover and leave notices
  // come only to a window that asked for them.
  for (const Case& tried : {Case{true, 1, 1}, Case{false, 0, 0}}) {
    // Set before the dialog opens, because the probe's procedure reads the flag and adds to the
    // counters while the dialog runs.
    track = tried.track;
    hovers = 0;
    leaves = 0;
    kqtest::DemoObserver observer;
    observer.on_init = [](HWND dialog) {
      // Where no control of the dialog lies.
      CreateWindowExA(0, "HoverProbe", "", WS_CHILD | WS_VISIBLE, 312, 150, 15, 30, dialog,
                      reinterpret_cast<HMENU>(91), nullptr, nullptr);
    };
    // Two hover steps over the same window must still give one notice, since the request made at
    // the first move is used up by the first hover.
    kqtest::ScriptedUserDriver user(
        {"wait dialog 100", "hover 91", "hover 91", "leave", "click 1"});
    EXPECT_EQ(kqtest::ShowDemoDialog(&observer), IDOK);
    EXPECT_EQ(user.failure(), "");
    EXPECT_EQ(hovers, tried.hovers) << "tracked: " << tried.track;
    EXPECT_EQ(leaves, tried.leaves) << "tracked: " << tried.track;
  }
}

TEST_F(WindowManager, IconsComeFromTheProgramsResources) {
  // The resources must be registered for the program's instance before an icon can be loaded from
  // it.
  kq::RegisterResources(kq::OwnInstance(), &kqtest::DemoResources());
  const HICON icon = LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(kqtest::kDemoIconResource));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(kqtest::kDemoIconResource)), icon);
  const HWND window = MakeTopLevel("icon", 0, 0, 10, 10);
  // WM_SETICON returns the icon it replaces: none at first, then the one just set when it is taken
  // away again.
  EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
  DestroyWindow(window);
}

}  // namespace
