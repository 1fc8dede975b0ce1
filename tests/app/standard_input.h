// Standard input fed from a text for one test, as a user would type the
// answers to the dialogs.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace apptest {

class StandardInputFeed {
 public:
  explicit StandardInputFeed(const std::string& text);
  ~StandardInputFeed();
  StandardInputFeed(const StandardInputFeed&) = delete;
  StandardInputFeed& operator=(const StandardInputFeed&) = delete;

 private:
  kqtest::TempDir folder_;
  int saved_input_ = -1;
};

}  // namespace apptest
