// The program `plain-setup`: setup over the tests' plain pages.
#include "install/setup/setup_main.h"
#include "platform/processes/win_main.h"
#include "tests/install/support/plain_wizard_pages.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  kqtest::RegisterPlainWizardPages(instance);
  return kq_setup::SetupMain(instance);
}
