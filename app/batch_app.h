// The converter's application object: its initialisation is the whole run.
#pragma once

#include "platform/mfc/win_app.h"

class BatchApp : public CWinApp {
 public:
  // Guards against a second conversion, asks for the source and the
  // destination, converts the one file; FALSE, so that the program ends.
  BOOL InitInstance() override;

  // The conversion's result, or 0 when nothing was converted.
  int ExitInstance() override { return conversion_result_; }

 private:
  int conversion_result_ = 0;
};
