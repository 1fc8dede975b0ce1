// The framework's entry point. The program takes no arguments.
#include <cstdio>

#include "platform/mfc/win_app.h"

int main() {
  CWinApp* application = AfxGetApp();
  if (!application) {
    std::fputs("The program defines no application object.\n", stderr);
    return 1;
  }
  application->InitInstance();
  return application->ExitInstance();
}
