#include "install/setup/setup_state.h"

#include "platform/user/dialog_box.h"

namespace kq_setup {

SetupState& TheSetupState() {
  static SetupState state;
  return state;
}

void ResetSetupState() { TheSetupState() = SetupState(); }

void ShowSetupMessage(HWND owner, const char* text) {
  MessageBoxA(owner, text ? text : TheSetupState().error_text, kSetupCaption,
              MB_OK | MB_SETFOREGROUND);
}

}  // namespace kq_setup

// Setup's error texts go into its state, formed from its own template.
const char* kq_install::ProgramErrorTemplate() { return kSetupErrorTemplate; }
char* kq_install::ProgramErrorText() { return kq_setup::TheSetupState().error_text; }
