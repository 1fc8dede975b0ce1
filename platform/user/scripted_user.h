// The machine's one user, acting on the foreground window at mouse and
// keyboard level: a thread that takes the steps of a script (user_steps.h)
// one by one, each once the foreground window's thread waits idle, and
// waits for the window to settle after it. A wait ends after the time-out,
// as does a window left waiting when the steps have run out; a step that
// cannot be done fails the script with a message that names it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/window.h"

namespace kq {

inline constexpr std::chrono::milliseconds kUserWaitLimit{30000};

// Where the steps come from and where the user's place in them is kept.
class StepScript {
 public:
  struct Position {
    size_t next = 0;       // the next step, counted among the step lines
    int64_t since_ms = 0;  // when it became the next one, on the system clock
  };
  using Holder =
      std::function<void(const std::vector<std::string>& steps, bool ended, Position* position)>;

  virtual ~StepScript() = default;
  // Calls `act` with the script held, so that one step is taken by one
  // process: the step lines so far, whether no more will come, and the
  // position, which `act` may move.
  virtual void Hold(const Holder& act) = 0;
  // Whether this process acts on its foreground window now.
  virtual bool MayAct(HWND foreground) = 0;
  // Ends the run for a step that could not be done.
  virtual void Fail(const std::string& message) = 0;
};

class ScriptedUser {
 public:
  // `describe`: after each step, print the foreground window (for a person
  // at a terminal).
  ScriptedUser(std::unique_ptr<StepScript> script, std::chrono::milliseconds wait_limit,
               bool describe);
  // Stops after the step under way.
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

 private:
  void Run();
  // One turn: false once the script failed.
  bool Turn();

  std::unique_ptr<StepScript> script_;
  const std::chrono::milliseconds wait_limit_;
  const bool describe_;
  std::atomic<bool> stop_{false};
  HWND described_ = nullptr;
  size_t described_step_ = SIZE_MAX;
  std::thread thread_;
};

int64_t SystemMilliseconds();

}  // namespace kq
