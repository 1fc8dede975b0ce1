/*
 * Shows the removal's progress in a modal dialog on a second thread and hands its window handles
 * to the main thread through two atomics. The resources must be registered before the thread
 * starts, since the thread finds its dialog by number. The dialog procedure acts on WM_INITDIALOG
 * alone, so the dialog stays up until the main thread calls EndDialog on the published handle.
 */
#include "install/uninstall/progress_dialog.h"

#include "platform/user/controls/stock_controls.h"
#include "platform/user/resources.h"
#include "uninstall_pictures.h"

namespace kq_install {

std::atomic<HWND> g_progress_dialog{nullptr};
std::atomic<HWND> g_progress_bar{nullptr};

namespace {

// Sizes are in dialog units with a margin of 7: the bar's 233 and two margins make 247, and its
// top 34, height 12 and one margin make 53.
const kq::ProgramResources kUninstallResources = {
    {{kUninstallProgressDialog,
      kUninstallWindowTitle,
      WS_POPUP | WS_CAPTION,
      0,
      0,
      247,
      53,
      "Arial",
      9,
      {
          {"Static",
           "Please wait while Kovra Quillet is being removed from your computer. This may take "
           "several minutes.\nStatus:",
           -1, WS_VISIBLE, 7, 7, 233, 24},
          {"msctls_progress32", "", kUninstallProgressBar, WS_VISIBLE, 7, 34, 233, 12},
      }}},
    {},
    {{kUninstallIcon, 32, kq_art::kUninstallIconPicture.bmp}},
};

// Measures the window in pixels, since the template's units depend on the font. A frame 400 wide
// on a screen of 1024 starts at (1024 - 400) / 2 = 312. SWP_NOSIZE makes the two zeros count for
// nothing.
void CentreOnScreen(HWND dialog) {
  RECT frame = {};
  if (!GetWindowRect(dialog, &frame)) return;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

void RegisterUninstallResources(HINSTANCE instance) {
  kq::RegisterResources(instance, &kUninstallResources);
}

unsigned UninstallProgressThread(void* instance) {
  // Blocks here, running the dialog's message loop, until EndDialog is called.
  DialogBoxParamA(static_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(kUninstallProgressDialog),
                  nullptr, UninstallProgressDlgProc, reinterpret_cast<LPARAM>(instance));
  return 0;
}

INT_PTR UninstallProgressDlgProc(HWND dialog, UINT message, WPARAM, LPARAM instance_param) {
  if (message != WM_INITDIALOG) return FALSE;
  CentreOnScreen(dialog);
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(instance_param);
  SendMessageA(dialog, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconA(instance, MAKEINTRESOURCEA(kUninstallIcon))));
  const HWND bar = GetDlgItem(dialog, kUninstallProgressBar);
  g_progress_bar.store(bar);
  // The main thread waits until both handles are set, so neither store alone lets it go on.
  g_progress_dialog.store(dialog);
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  return TRUE;
}

}  // namespace kq_install
