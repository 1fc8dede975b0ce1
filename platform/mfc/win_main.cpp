// The framework's entry point. The program takes no arguments; it runs as a
// registered machine program.
#include <cstdio>
#include <string>

#include "platform/mfc/win_app.h"
#include "platform/processes/entry.h"

int main(int argc, char** argv) {
  CWinApp* application = AfxGetApp();
  if (!application) {
    std::fputs("The program defines no application object.\n", stderr);
    return 1;
  }
  return kq::RunMachineProgram(argc, argv, [application](HINSTANCE, const std::string&, int) {
    application->InitInstance();
    return application->ExitInstance();
  });
}
