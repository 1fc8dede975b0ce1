// A user for a test's own windows: the steps given (user_steps.h) are taken
// on this process's foreground window by a thread of their own. A step that
// cannot be done is kept as the failure and ends the foreground dialog with
// -1, so that the test goes on.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/scripted_user.h"

namespace kqtest {

class ScriptedUserDriver {
 public:
  explicit ScriptedUserDriver(std::vector<std::string> steps,
                              std::chrono::milliseconds wait_limit = std::chrono::seconds(10));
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
