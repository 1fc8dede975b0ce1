// Windows served across threads: a worker drives a dialog in its loop,
// ends it (also during WM_INITDIALOG), owns a message box by it, and
// two threads that send to each other do not deadlock; a window whose
// thread ended answers nothing.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/user/controls/stock_controls.h"
#include "tests/support/demo_dialog.h"
#include "tests/support/scripted_user_driver.h"

namespace {

using kqtest::DemoObserver;
using kqtest::ScriptedUserDriver;

// Shows the demo dialog modally on the test's own thread while worker threads send it messages,
// open boxes over it and end it. The on_init hook of a DemoObserver starts the worker,
// ShowDemoDialog then blocks in the dialog's loop, and the value given to EndDialog comes back as
// its result. What the threads write is read only after they are joined. The Echo window class
// gives each side a plain window to send to.
constexpr UINT kAskBack = WM_USER + 50;
constexpr UINT kAnswer = WM_USER + 51;

// A window whose procedure asks the window in wparam back, or answers 42.
LRESULT EchoProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The nested send goes back to a thread that is itself waiting in SendMessageA, so it returns
  // only if that thread serves incoming sends while it waits. With 42 from the inner call, the
  // outer answer is 43.
  if (message == kAskBack) return SendMessageA(reinterpret_cast<HWND>(wparam), kAnswer, 0, 0) + 1;
  if (message == kAnswer) return 42;
  return DefWindowProcA(window, message, wparam, lparam);
}

void RegisterEcho() {
  // Two tests call this in one process; the result is not looked at, so registering the class
  // again does no harm.
  static const WNDCLASSA echo{0,       EchoProc, 0,       0,       nullptr,
                              nullptr, nullptr,  nullptr, nullptr, "Echo"};
  RegisterClassA(&echo);
}

HWND MakeEcho(HWND parent) {
  // For a child window the menu argument carries the control id, here 92, by which GetDlgItem
  // finds it later. A popup gets no menu.
  return CreateWindowExA(0, "Echo", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 1, 1, parent,
                         reinterpret_cast<HMENU>(parent ? 92 : 0), nullptr, nullptr);
}

TEST(CrossThread, WorkersDriveDialogsInTheirLoop) {
  RegisterEcho();
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    // Runs on a worker once the dialog is initialised; its text is checked.
    std::function<std::string(HWND dialog)> worker;
    INT_PTR result;
    std::string expected;
  };
  const Case cases[] = {
      {"progress and title",
       {},
       [](HWND dialog) {
         const HWND bar = GetDlgItem(dialog, kqtest::kDemoProgress);
         SendMessageA(bar, PBM_SETPOS, 60, 0);
         SetWindowTextA(dialog, "Working");
         char title[32];
         GetWindowTextA(dialog, title, sizeof title);
         const LRESULT position = SendMessageA(bar, PBM_GETPOS, 0, 0);
         EndDialog(dialog, 7);
         return std::string(title) + " " + std::to_string(position);
       },
       7,
       "Working 60"},
      {"message box owned by the dialog",
       {"wait msgbox Sure", "answer no"},
       [](HWND dialog) {
         const int answer = MessageBoxA(dialog, "Sure?", "Worker", MB_YESNO);
         // Read right after the box closes: the dialog must take input again by then. IDNO is 7,
         // hence "7 enabled".
         const bool enabled_after = IsWindowEnabled(dialog);
         EndDialog(dialog, 3);
         return std::to_string(answer) + (enabled_after ? " enabled" : " disabled");
       },
       3,
       "7 enabled"},
      {"two threads sending to each other",
       {},
       [](HWND dialog) {
         // This window belongs to the worker, so kAnswer has to be served here while the worker
         // still waits for its own send.
         const HWND own = MakeEcho(nullptr);
         const LRESULT answer =
             SendMessageA(GetDlgItem(dialog, 92), kAskBack, reinterpret_cast<WPARAM>(own), 0);
         // Only the thread that created a window can destroy it, so this comes before the worker
         // ends.
         DestroyWindow(own);
         EndDialog(dialog, 4);
         return std::to_string(answer);
       },
       4,
       "43"},
  };
  for (const Case& tried : cases) {
    std::string outcome;
    std::thread worker;
    DemoObserver observer;
    observer.on_init = [&](HWND dialog) {
      // Created on the dialog's thread and before the worker starts, so that control 92 is there
      // when the worker looks it up.
      MakeEcho(dialog);
      worker = std::thread([&outcome, &tried, dialog] { outcome = tried.worker(dialog); });
    };
    std::vector<std::string> steps = tried.steps;
    ScriptedUserDriver user(steps);
    EXPECT_EQ(kqtest::ShowDemoDialog(&observer), tried.result) << tried.name;
    // The worker calls EndDialog before it returns its text, so the dialog can be over while
    // outcome is still unwritten.
    worker.join();
    EXPECT_EQ(outcome, tried.expected) << tried.name;
    EXPECT_EQ(user.failure(), "") << tried.name;
  }
}

TEST(CrossThread, OwnerIsDisabledWhileTheWorkersBoxIsOpen) {
  DemoObserver observer;
  bool disabled_while_open = false;
  std::thread worker;
  observer.on_init = [&](HWND dialog) {
    worker = std::thread([&, dialog] {
      std::thread watcher([&, dialog] {
        // The box is up once the dialog is disabled; the user answers it.
        for (int i = 0; i < 2000 && !disabled_while_open; ++i) {
          disabled_while_open = !IsWindowEnabled(dialog);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
      MessageBoxA(dialog, "Wait", "Worker", MB_OK);
      // The polling stops before the dialog is ended, so it asks only about a dialog that is still
      // open.
      watcher.join();
      EndDialog(dialog, 9);
    });
  };
  ScriptedUserDriver user({"wait msgbox Wait", "answer ok"});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), 9);
  worker.join();
  EXPECT_TRUE(disabled_while_open);
}

TEST(CrossThread, EndDialogDuringInitDialogNeverShowsIt) {
  DemoObserver observer;
  observer.on_init = [](HWND dialog) { EndDialog(dialog, 11); };
  ScriptedUserDriver user({});
  EXPECT_EQ(kqtest::ShowDemoDialog(&observer), 11);
  EXPECT_EQ(user.taken(), 0u);
}

TEST(CrossThread, WindowOfAnEndedThreadAnswersNothing) {
  RegisterEcho();
  HWND orphan = nullptr;
  std::thread([&orphan] { orphan = MakeEcho(nullptr); }).join();
  ASSERT_NE(orphan, nullptr);
  SetLastError(0);
  // A living Echo window would answer 42, so 0 shows that its procedure did not run.
  EXPECT_EQ(SendMessageA(orphan, kAnswer, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(IsWindow(orphan));
}

}  // namespace
