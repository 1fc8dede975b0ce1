// The program `default-install-folder`: runs setup's GetDefaultInstallFolder
// as setup would, from where it lies, and prints its result and the two
// folders: "RESULT|INSTALL FOLDER|SOURCE FOLDER".
#include <cstdio>

#include "install/setup/setup_state.h"
#include "install/setup/system_check.h"
#include "platform/processes/win_main.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const int result = kq_setup::GetDefaultInstallFolder(instance);
  const kq_setup::SetupState& state = kq_setup::TheSetupState();
  std::printf("%d|%s|%s\n", result, state.install_folder, state.source_folder);
  return 0;
}
