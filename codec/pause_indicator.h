// Lets a caller interrupt long work (skipping decoded rows, parsing page
// content) between steps.
#pragma once

class PauseIndicator {
 public:
  // True when the caller wants the work to stop for now.
  virtual bool NeedToPauseNow() = 0;

 protected:
  ~PauseIndicator() = default;
};
