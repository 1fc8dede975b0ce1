// The program `dialog-demo`: shows dialog 100 (demo_dialog.h) and exits
// with its result. Its command line's tail may ask for something else:
//   ask                 a Yes/No message box; exits with the answer
//   then=LINE           after the dialog, starts LINE and waits for it
//   find=TITLE          brings another program's window TITLE forward;
//                       exits 0 when that worked, 1 when not
#include <string>

#include "platform/core/handle_table.h"
#include "platform/core/wait.h"
#include "platform/processes/create_process.h"
#include "platform/processes/win_main.h"
#include "platform/user/dialog_box.h"
#include "tests/support/demo_dialog.h"

namespace {

void StartAndWait(std::string line) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  std::string tail = command_line;
  // One argument with blanks comes quoted.
  if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"')
    tail = tail.substr(1, tail.size() - 2);
  if (tail == "ask") return MessageBoxA(nullptr, "Go on?", "Demo", MB_YESNO);
  if (tail.rfind("find=", 0) == 0) {
    const HWND window = FindWindowA(nullptr, tail.substr(5).c_str());
    return window && SetForegroundWindow(window) ? 0 : 1;
  }
  const INT_PTR result = kqtest::ShowDemoDialog(nullptr);
  if (tail.rfind("then=", 0) == 0) StartAndWait(tail.substr(5));
  return static_cast<int>(result);
}
