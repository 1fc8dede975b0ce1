// The program `setup`.
#include "install/setup/setup_main.h"
#include "install/setup/setup_resources.h"
#include "platform/processes/win_main.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  kq_setup::RegisterSetupResources(instance);
  return kq_setup::SetupMain(instance);
}
