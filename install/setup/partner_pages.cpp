// The partner's pages: the offer of its toolbar, with the two choices and
// the link labels, and the conflict page shown while a toolbar of the
// partner's network is already present.
#include "install/setup/page_commands.h"
#include "install/setup/page_links.h"
#include "install/setup/page_window.h"
#include "install/setup/quit_confirmation.h"
#include "install/setup/setup_state.h"
#include "install/setup/setup_texts.h"
#include "install/setup/wizard_pages.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {
namespace {

constexpr DWORD kLinkCharset = 134;

PageFont g_link_font;
PageFont g_bold_font;

HFONT MakeOfferFont(LONG weight, DWORD underline, DWORD charset) {
  return CreateFontA(-13, 0, 0, 0, weight, FALSE, underline, FALSE, charset, 3, 2, 1, 2, nullptr);
}

struct Link {
  int control_id;
  const char* url;
};
constexpr Link kOfferLinks[] = {
    {kPartnerLicenceLink, kPartnerLicenceUrl},
    {kPartnerPrivacyLink, kPartnerPrivacyUrl},
    {kMakerSiteLink, kMakerSiteUrl},
};

INT_PTR PaintOfferLabel(HWND page, HDC dc, HWND label) {
  for (const Link& link : kOfferLinks) {
    if (label == GetDlgItem(page, link.control_id)) {
      return PaintLabel(dc, g_link_font.get(), RGB(0, 0, 255));
    }
  }
  if (label == GetDlgItem(page, kPartnerHeadline) || label == GetDlgItem(page, kPartnerSubline)) {
    return PaintLabel(dc, g_bold_font.get(), RGB(0, 0, 0));
  }
  return PageDefaultProc(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(label));
}

void TakePartnerChoices(HWND page) {
  SetupState& state = TheSetupState();
  state.partner_search = IsDlgButtonChecked(page, kPartnerSearchBox) == BST_CHECKED;
  state.partner_home_page = IsDlgButtonChecked(page, kPartnerHomePageBox) == BST_CHECKED;
}

// The partner's pages paint all of their face anew each time.
INT_PTR PaintWhole(HWND page, WPARAM wparam, LPARAM lparam) {
  InvalidateRect(page, nullptr, TRUE);
  return PageDefaultProc(page, WM_PAINT, wparam, lparam);
}

}  // namespace

INT_PTR PartnerOfferPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const SetupState& state = TheSetupState();
      g_link_font.Reset(MakeOfferFont(FW_NORMAL, TRUE, kLinkCharset));
      g_bold_font.Reset(MakeOfferFont(FW_BOLD, FALSE, 0));
      CheckDlgButton(page, kPartnerSearchBox, state.partner_search ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(page, kPartnerHomePageBox,
                     state.partner_home_page ? BST_CHECKED : BST_UNCHECKED);
      return OpenPage(page, kPartnerOfferPage);
    }
    case WM_DESTROY:
      g_link_font.Reset(nullptr);
      g_bold_font.Reset(nullptr);
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return PaintOfferLabel(page, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_PAINT:
      return PaintWhole(page, wparam, lparam);
    case WM_LBUTTONDOWN:
      for (const Link& link : kOfferLinks) {
        if (ClickHits(page, lparam, link.control_id)) {
          OpenUrl(page, link.url);
          break;
        }
      }
      return TRUE;
    case WM_COMMAND:
      if (const int result = LeavingResult(page, CommandId(wparam))) {
        TakePartnerChoices(page);
        EndPage(page, result);
      }
      return TRUE;
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

INT_PTR PartnerConflictPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OpenPage(page, kPartnerConflictPage);
    case WM_PAINT:
      return PaintWhole(page, wparam, lparam);
    case WM_COMMAND: {
      // This page leaves the page position as it found it.
      const int command = CommandId(wparam);
      if (command == kRetryButton) EndDialog(page, kRetryButton);
      if (command == kExitButton) EndDialog(page, kCancelButton);
      return TRUE;
    }
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

}  // namespace kq_setup
