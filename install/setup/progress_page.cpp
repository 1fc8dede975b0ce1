// The progress page: its worker installs and ends it. Esc and the
// (disabled) buttons are ignored, so the page never ends while the steps
// still run.
#include "install/setup/install_worker.h"
#include "install/setup/page_ids.h"
#include "install/setup/page_window.h"
#include "install/setup/wizard_pages.h"
#include "platform/core/handle_table.h"
#include "platform/processes/threads.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {

INT_PTR ProgressPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const INT_PTR focus = OpenPage(page, kProgressPage);
      SendMessageA(GetDlgItem(page, kProgressBar), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      const uintptr_t worker = _beginthreadex(nullptr, 0, InstallWorkerThread, page, 0, nullptr);
      if (worker) {
        CloseHandle(reinterpret_cast<HANDLE>(worker));
      } else {
        EndPage(page, 0);
      }
      return focus;
    }
    case WM_COMMAND:
      return TRUE;
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

}  // namespace kq_setup
