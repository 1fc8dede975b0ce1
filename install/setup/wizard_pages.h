// The dialog procedures of the wizard's pages. Each page ends with the
// identifier of what closed it; the page sequence decides where that
// leads. Cancel and Esc ask the quit confirmation first, but on the
// partner-conflict page, whose Esc is its Exit.
#pragma once

#include "platform/user/dialog_box.h"

namespace kq_setup {

INT_PTR WelcomePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR LicencePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR PartnerConflictPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR PartnerOfferPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR TypePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR FolderPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SettingsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SummaryPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR ProgressPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SuccessPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR InterruptedPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace kq_setup
