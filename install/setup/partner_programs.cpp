#include "install/setup/partner_programs.h"

#include "install/common/bounded_path.h"
#include "install/setup/setup_state.h"
#include "platform/core/handle_table.h"
#include "platform/core/wait.h"
#include "platform/processes/process.h"
#include "platform/shell/shell_execute.h"

namespace kq_setup {
namespace {

// Starts "<source folder>\<name>"; its process handle, or null.
HANDLE StartPartnerProgram(const char* name, const char* parameters, int show) {
  kq_install::PathBuffer path;
  if (!kq_install::FormatBounded(path, sizeof path, "%s\\%s", TheSetupState().source_folder,
                                 name)) {
    return nullptr;
  }
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = path;
  info.lpParameters = parameters;
  info.nShow = show;
  if (!ShellExecuteExA(&info)) return nullptr;
  return info.hProcess;
}

}  // namespace

const char* PartnerInstallerParameters() {
  const SetupState& state = TheSetupState();
  if (state.partner_search) {
    return state.partner_home_page ? "  /tbr /sa /hpr /verysilent toolbar=K-QT"
                                   : "  /tbr /sa /verysilent toolbar=K-QT";
  }
  return state.partner_home_page ? "  /tbr /hpr /verysilent toolbar=K-QT"
                                 : "  /tbr /verysilent toolbar=K-QT";
}

int RunPartnerChecker() {
  HANDLE checker = StartPartnerProgram("AskInstallChecker-1.5.0.0.exe", "K-QT", SW_HIDE);
  if (!checker) return 0;
  WaitForSingleObject(checker, INFINITE);
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(checker, &exit_code)) exit_code = 0;
  CloseHandle(checker);
  return exit_code != 0 ? 1 : 0;
}

int RunPartnerInstaller() {
  HANDLE installer =
      StartPartnerProgram("askToolbarInstaller-1.9.1.0.exe", PartnerInstallerParameters(), SW_SHOW);
  if (!installer) return 0;
  const DWORD waited = WaitForSingleObject(installer, INFINITE);
  CloseHandle(installer);
  return waited == WAIT_FAILED ? 0 : 1;
}

}  // namespace kq_setup
