// Modal dialogs from templates: clicks and their results, the dialog keys
// and the tab order, fonts before WM_INITDIALOG, missing templates and no
// user at all.
#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/processes/entry.h"
#include "platform/user/controls/stock_controls.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using kqtest::DemoObserver;
using kqtest::ScriptedUserDriver;

TEST(DialogManager, KeysAndClicksGiveTheirCommandsAndResults) {
  struct Case {
    std::vector<std::string> steps;
    std::string seen;  // a notice the dialog must have had
    INT_PTR result;
  };
  const Case cases[] = {
      {{"click 21", "click 1"}, "command 21", IDOK},
      // Esc is command 2 although the dialog has no control 2.
      {{"key ESC"}, "command 2", IDCANCEL},
      // Enter in the edit presses the default button.
      {{"key ENTER"}, "command 1", IDOK},
      // Tab order: edit 10, check 11, owner-drawn 12, list 19, OK 1, Apply
      // 21; the hidden button 20 and the statics are passed over.
      {{"key TAB", "key SPACE", "key ESC"}, "command 11", IDCANCEL},
      {{"key TAB", "key TAB", "key SPACE", "key ESC"}, "command 12", IDCANCEL},
      {{"key TAB", "key TAB", "key TAB", "key TAB", "key TAB", "key ENTER", "key ESC"},
       "command 21",
       IDCANCEL},
      {{"key TAB", "key TAB", "key TAB", "key TAB", "key TAB", "key TAB", "key TAB", "key SPACE",
        "key ESC"},
       "command 11",
       IDCANCEL},
  };
  for (const Case& tried : cases) {
    std::vector<std::string> steps = {"wait dialog 100"};
    steps.insert(steps.end(), tried.steps.begin(), tried.steps.end());
    DemoObserver observer;
    ScriptedUserDriver user(steps);
    EXPECT_EQ(kqtest::ShowDemoDialog(&observer), tried.result) << tried.steps[0];
    EXPECT_EQ(user.failure(), "");
    EXPECT_TRUE(observer.Saw(tried.seen)) << tried.seen << " after " << tried.steps.size();
  }
}

TEST(DialogManager, ControlsHaveTheirFontBeforeInitDialog) {
  DemoObserver observer;
  bool every_control_has_font = true;
  observer.on_init = [&every_control_has_font](HWND dialog) {
    for (int id : {int{kqtest::kDemoEdit}, int{kqtest::kDemoList}, IDOK}) {
      if (!SendMessageA(GetDlgItem(dialog, id), WM_GETFONT, 0, 0)) every_control_has_font = false;
    }
    EndDialog(dialog, 5);
  };
  ScriptedUserDriver user({});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), 5);
  EXPECT_TRUE(every_control_has_font);
}

TEST(DialogManager, MissingTemplateAndNoUserAreRefused) {
  kq::RegisterResources(kq::OwnInstance(), &kqtest::DemoResources());
  {
    ScriptedUserDriver user({});
    EXPECT_EQ(DialogBoxParamA(kq::OwnInstance(), MAKEINTRESOURCEA(999), nullptr,
                              kqtest::DemoDialogProc, 0),
              -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    const HWND stale = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5555));
    EXPECT_EQ(kqtest::ShowDemoDialog(nullptr, stale), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
  // No one to answer: refused at once, saying so.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kqtest::ShowDemoDialog(nullptr), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no one can answer"), std::string::npos);
}

}  // namespace
