#include "install/setup/install_steps.h"

#include "install/common/error_report.h"
#include "install/common/shortcuts.h"
#include "install/common/system_probe.h"
#include "install/setup/earlier_install.h"
#include "install/setup/media_files.h"
#include "install/setup/partner_programs.h"
#include "install/setup/printer_install.h"
#include "install/setup/product_files.h"
#include "install/setup/setup_state.h"
#include "platform/core/windows_errors.h"
#include "platform/spooler/spooler_admin.h"
#include "platform/user/dialog_box.h"

namespace kq_setup {
namespace {

using namespace kq_install;

constexpr char kAlreadyInstalled[] =
    "Kovra Quillet is already installed on this computer. \nAre you sure you want to continue "
    "installing Kovra Quillet?";

void SaveDefaultPrinter() {
  SetupState& state = TheSetupState();
  DWORD size = sizeof state.saved_default_printer;
  if (!GetDefaultPrinterDynA(state.saved_default_printer, &size)) {
    state.saved_default_printer[0] = '\0';
  }
}

// Without its programs the product must not stay half installed: the
// printer goes as after a failed printer step, and the default printer
// that was replaced comes back.
void UndoPrinter(InstallContext& context) {
  RollBackPrinterSteps(context);
  const char* saved = TheSetupState().saved_default_printer;
  if (saved[0] != '\0') SetDefaultPrinterDynA(saved);
}

}  // namespace

int RunInstallSteps(InstallContext& context) {
  // The driver directory comes first: the copies and any rollback need it.
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, DriverEnvironment(), 1,
                                  reinterpret_cast<LPBYTE>(context.driver_directory),
                                  sizeof context.driver_directory, &needed)) {
    context.driver_directory[0] = '\0';
    ReportError("GetPrinterDriverDirectory", 0);
    return 0;
  }
  SaveDefaultPrinter();
  const bool driver_found = FindProductDriver(context);
  if (driver_found && MessageBoxA(context.owner, kAlreadyInstalled, kSetupCaption,
                                  MB_YESNO | MB_SETFOREGROUND) != IDYES) {
    return 1;
  }
  EarlierInstall earlier;
  FindEarlierInstall(driver_found, &earlier);
  // A reinstall replaces the working installation file by file: a file the
  // media cannot give must stop it before the first one goes.
  if (earlier.present && !CheckMediaFiles(context)) return 0;
  SetProgress(context, 2, "Status: Installing Ask Toolbar");
  if (!RunPartnerInstaller()) {
    ReportError("PartnerInstaller", 0);
    return 0;
  }
  SetProgress(context, 4, "Status: Adding printer port");
  if (!AddPrinterPort(context)) return 0;
  // From here on a failure has replaced or removed part of an earlier
  // installation, which must then go whole.
  const auto failed = [&] {
    if (earlier.present) CompleteRemoval(context, earlier);
    return 0;
  };
  SetProgress(context, 5, "Status: Adding printer driver");
  if (!AddProductDriver(context)) return failed();
  SetProgress(context, 6, "Status: Adding printer");
  if (!AddVirtualPrinter(context)) return failed();
  SetDefaultPrinterDynA(context.printer_name);
  SetProgress(context, 7, "Status: Copying files to setup folder");
  switch (CopyProductFiles(context)) {
    case FilesCopied::kAll:
    case FilesCopied::kDataMissing:
      break;
    case FilesCopied::kProgramMissing:
      UndoPrinter(context);
      return failed();
  }
  SetProgress(context, 8, "Status: Registering information");
  KeepEarlierCreatedFolder(context, earlier);
  // What an earlier installation registered goes only now that this one
  // is sure to register anew.
  RemoveOldShortcuts();
  DeleteProductKeys();
  WriteRegistration(context);
  RemoveEarlierFolder(context, earlier);
  SetProgress(context, 9, "");
  if (context.word_addin && !RegisterWordAddin(context)) return 0;
  if (context.start_menu) CreateUninstallShortcut(context);
  SetProgress(context, 11, "Status: Success");
  return 1;
}

int RunInstallStepsFromState(HWND page) {
  const SetupState& state = TheSetupState();
  InstallOptions options;
  options.source_folder = state.source_folder;
  options.install_folder = state.install_folder;
  options.word_addin = state.word_addin;
  options.start_menu = state.start_menu;
  options.all_users = state.all_users;
  options.page = page;
  InstallContext context(kSetupStepCount);
  if (!context.LoadOptions(options)) {
    ReportError("InstallFolder", ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  return RunInstallSteps(context);
}

}  // namespace kq_setup
