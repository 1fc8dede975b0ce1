#include "install/setup/install_worker.h"

#include "install/common/error_report.h"
#include "install/common/install_context.h"
#include "install/setup/install_steps.h"
#include "install/setup/page_frame.h"
#include "install/setup/setup_state.h"
#include "install/setup/wizard_ids.h"
#include "platform/com/com.h"
#include "platform/core/windows_errors.h"

namespace kq_setup {
namespace {

int RunStepsFor(HWND page) {
  const SetupState& state = TheSetupState();
  kq_install::InstallOptions options;
  options.source_folder = state.source_folder;
  options.install_folder = state.install_folder;
  options.word_addin = state.word_addin;
  options.start_menu = state.start_menu;
  options.all_users = state.all_users;
  options.page = page;
  options.progress_bar_id = kProgressBar;
  options.status_label_id = kStatusLabel;
  kq_install::InstallContext context(kSetupStepCount);
  if (!context.LoadOptions(options)) {
    kq_install::ReportError("InstallFolder", ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  return RunInstallSteps(context);
}

}  // namespace

unsigned InstallWorkerThread(void* argument) {
  const HWND page = static_cast<HWND>(argument);
  const HRESULT com = CoInitialize(nullptr);
  if (RunStepsFor(page)) {
    EndPage(page, 1);
  } else {
    ShowSetupMessage(page, nullptr);
    EndPage(page, 0);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace kq_setup
