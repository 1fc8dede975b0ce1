/*
 * Remembers the most recently constructed application object until that object is destroyed.
 */
#include "platform/mfc/win_app.h"

namespace {
CWinApp* application = nullptr;
}

CWinApp::CWinApp() { application = this; }

CWinApp::~CWinApp() {
  if (application == this) application = nullptr;
}

CWinApp* AfxGetApp() { return application; }
