#include "install/setup/quit_confirmation.h"

#include "install/common/product_names.h"
#include "install/setup/page_commands.h"
#include "platform/user/dialog_box.h"

namespace kq_setup {

bool ConfirmQuit(HWND page) {
  return MessageBoxA(page, "Are you sure you want to quit Kovra Quillet Setup?",
                     kq_install::kMessageCaption, MB_YESNO | MB_SETFOREGROUND) == IDYES;
}

int LeavingResult(HWND page, int command) {
  if (command == kNextButton || command == kBackButton) return command;
  return IsCancel(command) && ConfirmQuit(page) ? kCancelButton : 0;
}

}  // namespace kq_setup
