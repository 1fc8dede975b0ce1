// The folder page: the install folder, typed, picked from the drives or
// browsed for.
#include "install/common/bounded_path.h"
#include "install/setup/folder_choice.h"
#include "install/setup/page_commands.h"
#include "install/setup/page_window.h"
#include "install/setup/quit_confirmation.h"
#include "install/setup/setup_state.h"
#include "install/setup/wizard_pages.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {
namespace {

constexpr char kFolderRule[] =
    "Please enter the full path of a folder on a drive, such as C:\\Program Files\\Kovra "
    "Software\\Quillet, of at most 241 characters.";
constexpr int kDriveNameSize = 64;

// The selected drive's letter becomes the folder's drive.
void TakeSelectedDrive(HWND page) {
  const HWND list = GetDlgItem(page, kDriveList);
  const LRESULT row = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  if (row < 0) return;
  char name[kDriveNameSize] = {};
  LVITEMA item{};
  item.iSubItem = 0;
  item.pszText = name;
  item.cchTextMax = sizeof name;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  if (name[0] == '\0') return;
  kq_install::PathBuffer folder = {};
  GetDlgItemTextA(page, kFolderEdit, folder, sizeof folder);
  PutDriveLetter(folder, sizeof folder, name[0]);
  SetDlgItemTextA(page, kFolderEdit, folder);
}

void Browse(HWND page) {
  kq_install::PathBuffer chosen = {};
  if (BrowseForInstallFolder(page, chosen)) SetDlgItemTextA(page, kFolderEdit, chosen);
}

void TakeFolder(HWND page) {
  SetupState& state = TheSetupState();
  GetDlgItemTextA(page, kFolderEdit, state.install_folder, sizeof state.install_folder);
}

// Next and Back take the folder only when it is a drive path that fits;
// otherwise the page stays open with the rule shown.
void LeaveWithFolder(HWND page, int command) {
  kq_install::PathBuffer folder = {};
  GetDlgItemTextA(page, kFolderEdit, folder, sizeof folder);
  if (!IsAcceptableInstallFolder(folder)) {
    ShowSetupMessage(page, kFolderRule);
    return;
  }
  TakeFolder(page);
  EndPage(page, command);
}

}  // namespace

INT_PTR FolderPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(page, kFolderEdit, TheSetupState().install_folder);
      InitDriveList(GetDlgItem(page, kDriveList));
      return OpenPage(page, kFolderPage);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom == static_cast<UINT_PTR>(kDriveList) && header->code == NM_CLICK) {
        TakeSelectedDrive(page);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int command = CommandId(wparam);
      if (command == kBrowseButton) Browse(page);
      const int result = LeavingResult(page, command);
      if (result == kCancelButton) {
        TakeFolder(page);
        EndPage(page, kCancelButton);
      } else if (result) {
        LeaveWithFolder(page, result);
      }
      return TRUE;
    }
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

}  // namespace kq_setup
