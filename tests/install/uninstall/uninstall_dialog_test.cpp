// Uninstall's progress dialog, shown from a thread of its own.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "install/common/error_report.h"
#include "install/uninstall/progress_dialog.h"
#include "platform/core/handle_table.h"
#include "platform/core/wait.h"
#include "platform/gdi/drawing.h"
#include "platform/processes/entry.h"
#include "platform/processes/threads.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/resources.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/gdi_pictures.h"
#include "tests/support/scripted_user_driver.h"
#include "tests/support/seeded_machine.h"

// The program's error text, which the uninstall library leaves to its
// program.
namespace {
char g_error_text[kq_install::kErrorTextSize];
}  // namespace
const char* kq_install::ProgramErrorTemplate() { return kUninstallErrorTemplate; }
char* kq_install::ProgramErrorText() { return g_error_text; }

namespace {

using Uninstall = SeededMachineTest;

TEST_F(Uninstall, ProgressDialogIsCentredWithItsIconAndRange) {
  Seed({"screen-size=1000x700"});
  kqtest::ScriptedUserDriver user({});
  kq_install::RegisterUninstallResources(kq::OwnInstance());
  const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, 0, kq_install::UninstallProgressThread, kq::OwnInstance(), 0, nullptr));
  ASSERT_NE(thread, nullptr);
  HWND dialog = nullptr;
  for (int poll = 0; poll < 1000 && !dialog; ++poll) {
    dialog = kq_install::g_progress_dialog.load();
    if (!dialog) WaitForSingleObject(thread, 10);
  }
  ASSERT_NE(dialog, nullptr);
  const HWND bar = kq_install::g_progress_bar.load();
  ASSERT_NE(bar, nullptr);

  RECT frame = {};
  ASSERT_TRUE(GetWindowRect(dialog, &frame));
  EXPECT_EQ(frame.left + frame.right, 1000) << "centred across";
  EXPECT_EQ(frame.top + frame.bottom, 700) << "centred down";
  // Dialog units follow the template's font, measured as Windows measures it.
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  const int width = kq::MeasureDialogBaseUnits(font).PixelsX(247);
  EXPECT_LE(frame.right - frame.left - width, 16) << "247 units wide";
  char title[64] = {};
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Kovra Quillet Uninstall Wizard");
  const HICON icon = LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(kq_install::kUninstallIcon));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_SETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, 1, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, 0, 0), 100);

  EndDialog(dialog, 0);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(user.failure(), "");
}

constexpr COLORREF kIconBackground = RGB(10, 200, 30);
constexpr COLORREF kPlate = RGB(40, 90, 170);

// Icon 101 as windows show it, at its own size and at the title bar's:
// the corners leave the background alone, the middle is opaque, and it is
// a picture of many colours, no plain plate.
TEST_F(Uninstall, IconHasAPictureWithTransparentCorners) {
  kq_install::RegisterUninstallResources(kq::OwnInstance());
  const HICON icon = LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(kq_install::kUninstallIcon));
  ASSERT_NE(icon, nullptr);
  const kqtest::MemoryCanvas canvas(64, 32, kIconBackground);
  ASSERT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
  ASSERT_TRUE(DrawIconEx(canvas.dc(), 40, 8, icon, 16, 16, 0, nullptr, DI_NORMAL));
  const struct {
    int x, y;
    bool background;
  } probes[] = {{0, 0, true},    {31, 0, true}, {16, 16, false}, {0, 31, true},
                {24, 24, false}, {40, 8, true}, {48, 16, false}, {63, 16, true}};
  for (const auto& probe : probes) {
    const COLORREF pixel = canvas.At(probe.x, probe.y);
    EXPECT_EQ(pixel == kIconBackground, probe.background) << probe.x << "," << probe.y;
    EXPECT_NE(pixel, kPlate) << probe.x << "," << probe.y;
  }
  std::set<COLORREF> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) colours.insert(canvas.At(x, y));
  }
  EXPECT_GT(colours.size(), 40u) << "shapes and gradients, not a flat mark";
}

// An icon whose resource holds no picture still marks its place; a handle
// that is no icon draws nothing.
TEST_F(Uninstall, IconWithoutAPictureDrawsAPlate) {
  kq::RegisterResources(kq::OwnInstance(), &kqtest::DemoResources());
  const HICON icon = LoadIconA(kq::OwnInstance(), MAKEINTRESOURCEA(kqtest::kDemoIconResource));
  const kqtest::MemoryCanvas canvas(32, 32, kIconBackground);
  EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
  EXPECT_EQ(canvas.At(0, 0), kPlate);
  EXPECT_EQ(canvas.At(16, 16), RGB(255, 255, 255));
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, reinterpret_cast<HICON>(canvas.dc())));
}

}  // namespace
