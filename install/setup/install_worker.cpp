#include "install/setup/install_worker.h"

#include "install/setup/install_steps.h"
#include "install/setup/page_window.h"
#include "install/setup/setup_state.h"
#include "platform/com/com.h"

namespace kq_setup {

unsigned InstallWorkerThread(void* argument) {
  const HWND page = static_cast<HWND>(argument);
  const HRESULT com = CoInitialize(nullptr);
  if (RunInstallStepsFromState(page)) {
    EndPage(page, 1);
  } else {
    ShowSetupMessage(page, nullptr);
    EndPage(page, 0);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace kq_setup
