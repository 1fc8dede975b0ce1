// A user for a test's own windows: the steps given (user_steps.h) are taken
// on this process's foreground window by a thread of their own. A step that
// cannot be done, or one still waited for once the test's windows have
// waited idle for the whole patience, is kept as the failure and ends the
// foreground dialog with -1, so that the test goes on.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/scripted_user.h"

namespace kqtest {

class ScriptedUserDriver {
 public:
  // The patience is KQ_UI_PATIENCE_S's, as for a program under kq-machine.
  explicit ScriptedUserDriver(std::vector<std::string> steps,
                              std::chrono::milliseconds patience = kq::UserPatience());
  ~ScriptedUserDriver();

  // Empty while every step could be done.
  std::string failure() const;
  // How many steps were taken.
  size_t taken() const;

  // What the driver and its script share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<kq::ScriptedUser> user_;
};

}  // namespace kqtest
