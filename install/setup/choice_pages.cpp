// The installation type, settings and summary pages.
#include <cstring>

#include "install/common/bounded_path.h"
#include "install/setup/page_commands.h"
#include "install/setup/page_window.h"
#include "install/setup/quit_confirmation.h"
#include "install/setup/setup_state.h"
#include "install/setup/wizard_pages.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {
namespace {

// Capacity of the summary text with its terminator; Append cuts what goes beyond it.
constexpr size_t kSummarySize = 1024;

void ShowFlag(HWND page, int box, int32_t flag) {
  CheckDlgButton(page, box, flag ? BST_CHECKED : BST_UNCHECKED);
}

// Gives 1 for a ticked box and 0 for any other state.
int32_t ReadFlag(HWND page, int box) { return IsDlgButtonChecked(page, box) == BST_CHECKED; }

void TakeSettings(HWND page) {
  SetupState& state = TheSetupState();
  state.word_addin = ReadFlag(page, kWordAddinBox);
  state.all_users = ReadFlag(page, kAllUsersBox);
  state.start_menu = ReadFlag(page, kStartMenuBox);
}

// Takes the array by reference so that `sizeof summary` is its full size and not that of a
// pointer. The opening text of FillSummary has 27 characters, so the first call writes at offset
// 27 with 997 left. The summary must already be terminated, as strlen finds the end.
void Append(char (&summary)[kSummarySize], const char* text) {
  const size_t used = std::strlen(summary);
  kq_install::CopyCut(summary + used, sizeof summary - used, text);
}

// Lists the choices as the state holds them at this moment. The add-in and Start menu parts appear
// only when chosen, while the folder and one of the two user lines are put in either way. Lines
// end in "\r\n", which an edit control needs to break them.
void FillSummary(HWND page) {
  const SetupState& state = TheSetupState();
  char summary[kSummarySize] = "Destination location:\r\n    ";
  Append(summary, state.install_folder);
  Append(summary, "\r\n\r\n");
  if (state.word_addin) {
    Append(summary, "Addin setting:\r\n    Addin button will be added in Microsoft Word\r\n\r\n");
  }
  if (state.start_menu) {
    Append(summary, "Desktop setting:\r\n    Add an icon to the Start Menu\r\n\r\n");
  }
  Append(summary, state.all_users ? "Install for all users" : "Install for current user");
  SetDlgItemTextA(page, kSummaryEdit, summary);
}

}  // namespace

INT_PTR TypePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OpenPage(page, kInstallTypePage);
    case WM_COMMAND: {
      const int command = CommandId(wparam);
      // The button's own id becomes the page's result, which tells the caller where to go next.
      // Cancel ends the page only after ConfirmQuit agrees.
      if (command == kDefaultButton || command == kCustomButton || command == kBackButton) {
        EndPage(page, command);
      }
      if (IsCancel(command) && ConfirmQuit(page)) EndPage(page, kCancelButton);
      return TRUE;
    }
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

INT_PTR SettingsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The boxes start from the state and not from fixed defaults, so a page opened again shows
      // what was taken from it before.
      const SetupState& state = TheSetupState();
      ShowFlag(page, kWordAddinBox, state.word_addin);
      ShowFlag(page, kAllUsersBox, state.all_users);
      ShowFlag(page, kStartMenuBox, state.start_menu);
      return OpenPage(page, kSettingsPage);
    }
    case WM_COMMAND:
      // A result of 0 keeps the page open and leaves the state as it was.
      if (const int result = LeavingResult(page, CommandId(wparam))) {
        // The boxes are read before EndPage, while the page and its controls are sure to exist.
        // This holds for every nonzero result, whichever way the page is left.
        TakeSettings(page);
        EndPage(page, result);
      }
      return TRUE;
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

INT_PTR SummaryPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // The text is made anew at each opening, so changes made after going back show up here.
      FillSummary(page);
      return OpenPage(page, kSummaryPage);
    case WM_COMMAND: {
      const int command = CommandId(wparam);
      if (command == kInstallButton || command == kBackButton) EndPage(page, command);
      if (IsCancel(command) && ConfirmQuit(page)) EndPage(page, kCancelButton);
      return TRUE;
    }
  }
  return PageDefaultProc(page, message, wparam, lparam);
}

}  // namespace kq_setup
