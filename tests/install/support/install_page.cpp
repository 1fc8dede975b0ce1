/*
 * Runs the install steps behind a small progress dialog or with no window, and returns their
 * result. The dialog starts a worker thread as it opens; the worker runs the steps and ends the
 * dialog, whose end value becomes the return value of the modal call. Either way, COM is
 * initialised on the thread that runs the steps.
 */
#include "tests/install/support/install_page.h"

#include "install/setup/install_steps.h"
#include "install/setup/setup_state.h"
#include "platform/com/com.h"
#include "platform/core/handle_table.h"
#include "platform/processes/entry.h"
#include "platform/processes/threads.h"
#include "platform/user/controls/stock_controls.h"
#include "platform/user/dialog_box.h"
#include "platform/user/resources.h"

namespace kqtest {
namespace {

const kq::ProgramResources kResources = {
    {{kInstallPage,
      "Kovra Quillet Setup Wizard",
      WS_POPUP | WS_CAPTION | DS_CENTER,
      0,
      0,
      286,
      190,
      "Arial",
      9,
      {
          {"Static", "Status:", kInstallPageLabel, WS_VISIBLE, 20, 60, 240, 10},
          {"msctls_progress32", "", kInstallPageBar, WS_VISIBLE, 20, 75, 240, 10},
      }}},
    {},
    {},
};

unsigned InstallWorker(void* argument) {
  const HWND page = static_cast<HWND>(argument);
  CoInitialize(nullptr);
  const int result = kq_setup::RunInstallStepsFromState(page);
  // Shown before EndDialog, while the page still exists to own the message.
  if (!result) kq_setup::ShowSetupMessage(page, nullptr);
  EndDialog(page, result);
  CoUninitialize();
  return 0;
}

INT_PTR InstallPageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  SendMessageA(GetDlgItem(page, kInstallPageBar), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  const uintptr_t worker = _beginthreadex(nullptr, 0, InstallWorker, page, 0, nullptr);
  if (worker) {
    // Closing the handle does not stop the thread; it only gives up a reference nobody waits on.
    CloseHandle(reinterpret_cast<HANDLE>(worker));
  } else {
    // Without a worker nothing else would ever end the dialog.
    EndDialog(page, -1);
  }
  return TRUE;
}

}  // namespace

intptr_t ShowInstallPage() {
  kq::RegisterResources(kq::OwnInstance(), &kResources);
  return DialogBoxParamA(kq::OwnInstance(), MAKEINTRESOURCEA(kInstallPage), nullptr,
                         InstallPageProc, 0);
}

int RunInstallStepsWithoutPage() {
  CoInitialize(nullptr);
  const int result = kq_setup::RunInstallStepsFromState(nullptr);
  CoUninitialize();
  return result;
}

}  // namespace kqtest
