// The welcome page, with its product link, and the licence page.
#include "install/setup/page_commands.h"
#include "install/setup/page_links.h"
#include "install/setup/page_window.h"
#include "install/setup/quit_confirmation.h"
#include "install/setup/setup_texts.h"
#include "install/setup/wizard_pages.h"

namespace kq_setup {
namespace {

// Held from WM_INITDIALOG to WM_DESTROY, because WM_CTLCOLORSTATIC hands the same font out again
// at every repaint of the label.
PageFont g_product_link_font;

HFONT MakeProductLinkFont() {
  // Arial with a cell 15 units high; the one TRUE is the underline flag, which stands between
  // italic and strikeout.
  return CreateFontA(15, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                     "Arial");
}

}  // namespace

INT_PTR WelcomePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      g_product_link_font.Reset(MakeProductLinkFont());
      return OpenPage(page, kWelcomePage);
    case WM_DESTROY:
      g_product_link_font.Reset(nullptr);
      return FALSE;
    case WM_CTLCOLORSTATIC:
      // Other labels leave the switch and get their colours from PageDefaultProc.
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(page, kProductLink)) {
        return PaintLabel(reinterpret_cast<HDC>(wparam), g_product_link_font.get(), RGB(0, 0, 255));
      }
      break;
    case WM_LBUTTONDOWN:
      // The label may be hidden: its rectangle still answers.
      if (ClickHits(page, lparam, kProductLink)) OpenUrl(page, kProductPageUrl);
      return TRUE;
    case WM_COMMAND: {
      const int command = CommandId(wparam);
      if (command == kNextButton) EndPage(page, kNextButton);
      // When the user declines to quit, no EndPage follows and the page stays open. TRUE is
      // returned all the same, so PageDefaultProc does not see the command.
      if (IsCancel(command) && ConfirmQuit(page)) EndPage(page, kCancelButton);
      return TRUE;
    }
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

INT_PTR LicencePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(page, kLicenceEdit, GetLicenceText());
      return OpenPage(page, kLicencePage);
    case WM_COMMAND: {
      const int command = CommandId(wparam);
      if (command == kAgreeButton) EndPage(page, kAgreeButton);
      // Esc arrives as IDCANCEL and is reported as kDisagreeButton, so the page sequence has one
      // refusal to handle, and Agree as the only other result from here.
      if ((command == kDisagreeButton || command == IDCANCEL) && ConfirmQuit(page)) {
        EndPage(page, kDisagreeButton);
      }
      return TRUE;
    }
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

}  // namespace kq_setup
