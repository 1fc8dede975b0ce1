// The framework's application object. A program defines exactly one global
// object of a CWinApp subclass; the framework's entry point finds it, runs
// its initialisation and ends the program with ExitInstance's result.
#pragma once

#include "platform/core/windows_types.h"

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // TRUE would start the message loop; without windows there is none, so
  // either answer ends the program.
  virtual BOOL InitInstance() { return TRUE; }

  // The program's exit status.
  virtual int ExitInstance() { return 0; }
};

// The application object, or null before it is constructed.
CWinApp* AfxGetApp();
