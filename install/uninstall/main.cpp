// The program `uninstall`.
#include "install/common/error_report.h"
#include "install/uninstall/uninstall_main.h"
#include "platform/processes/win_main.h"

namespace {

char g_error_text[kq_install::kErrorTextSize];

}  // namespace

// Uninstall's error texts, formed from its own template.
const char* kq_install::ProgramErrorTemplate() { return kUninstallErrorTemplate; }
char* kq_install::ProgramErrorText() { return g_error_text; }

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return kq_install::UninstallMain(instance);
}
