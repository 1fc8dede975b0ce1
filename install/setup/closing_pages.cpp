// The pages that close the wizard: success, with the choice to keep the
// new printer as the default, and interrupted.
#include "install/common/system_probe.h"
#include "install/setup/page_commands.h"
#include "install/setup/page_window.h"
#include "install/setup/setup_state.h"
#include "install/setup/wizard_pages.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {
namespace {

// Closing the window or pressing Escape sends IDCANCEL, which counts as Finish here: these pages
// ask no quit question.
bool IsFinish(int command) { return command == kFinishButton || command == IDCANCEL; }

}  // namespace

INT_PTR SuccessPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Ticked at the start, so finishing without touching the box keeps the current default
      // printer.
      CheckDlgButton(page, kDefaultPrinterBox, BST_CHECKED);
      return OpenPage(page, kSuccessPage);
    case WM_COMMAND:
      if (IsFinish(CommandId(wparam))) {
        // Only an unticked box changes anything: the printer name saved in the setup state becomes
        // the default again. The result of that call is not looked at, so the page closes either
        // way.
        if (IsDlgButtonChecked(page, kDefaultPrinterBox) != BST_CHECKED) {
          kq_install::SetDefaultPrinterDynA(TheSetupState().saved_default_printer);
        }
        EndPage(page, kFinishButton);
      }
      return TRUE;
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

INT_PTR InterruptedPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OpenPage(page, kInterruptedPage);
    case WM_COMMAND:
      // Both ways out give kFinishButton, so the caller has one result to handle.
      if (IsFinish(CommandId(wparam))) EndPage(page, kFinishButton);
      return TRUE;
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

}  // namespace kq_setup
