/*
 * Plays a list of user steps held in memory against the process's own windows. The constructor
 * puts the steps in a Shared block and gives a MemoryScript over that block to a kq::ScriptedUser.
 * The script and the driver's two readers meet in the block under its mutex, so a test can ask for
 * progress or failure while steps are still being taken.
 */
#include "tests/support/scripted_user_driver.h"

#include <mutex>

#include "platform/user/activation.h"
#include "platform/user/dialog_box.h"
#include "platform/user/user_presence.h"

namespace kqtest {

struct ScriptedUserDriver::Shared {
  std::mutex mutex;
  std::vector<std::string> steps;
  kq::StepScript::Position position;
  std::string failure;
};

namespace {

class MemoryScript : public kq::StepScript {
 public:
  explicit MemoryScript(std::shared_ptr<ScriptedUserDriver::Shared> shared)
      : shared_(std::move(shared)) {}

  void Hold(const Holder& act) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    act(shared_->steps, true, &shared_->position);
  }

  bool MayAct(HWND) override { return true; }

  // The inner scope releases the mutex before the dialog is ended, so code that runs as it closes
  // can call failure() or taken() without deadlock.
  void Fail(const std::string& message) override {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->failure = message;
    }
    EndDialog(kq::LocalForeground(), -1);
  }

 private:
  std::shared_ptr<ScriptedUserDriver::Shared> shared_;
};

}  // namespace

ScriptedUserDriver::ScriptedUserDriver(std::vector<std::string> steps,
                                       std::chrono::milliseconds patience)
    : shared_(std::make_shared<Shared>()) {
  // Filled before the user exists, so no lock is needed yet.
  shared_->steps = std::move(steps);
  kq::AddInProcessUser();
  user_ =
      std::make_unique<kq::ScriptedUser>(std::make_unique<MemoryScript>(shared_), patience, false);
}

ScriptedUserDriver::~ScriptedUserDriver() {
  // Undoes the constructor in reverse: the user goes first, while the in-process user is still
  // added.
  user_.reset();
  kq::RemoveInProcessUser();
}

std::string ScriptedUserDriver::failure() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->failure;
}

size_t ScriptedUserDriver::taken() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->position.next;
}

}  // namespace kqtest
