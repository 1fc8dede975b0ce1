// The machine's one user, acting on the foreground window at mouse and
// keyboard level: a thread that takes the steps of a script (user_steps.h)
// one by one, each once the foreground window's thread waits idle, and
// waits for the window to settle after it, however long the program works.
// A wait is given up, as is a window left waiting when the steps have run
// out, only once the program has waited for its user with nothing left to
// do for the whole patience; a step that cannot be done fails the script
// with a message that names it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/scripted_user_quiet.h"
#include "platform/user/window.h"

namespace kq {

// The patience in whole seconds, from 1 to a day; without it (or when it
// is no such number) two minutes.
inline constexpr char kUiPatienceVariable[] = "KQ_UI_PATIENCE_S";
inline constexpr std::chrono::seconds kDefaultUserPatience{120};
std::chrono::milliseconds UserPatience();

// Where the steps come from and where the user's place in them is kept.
class StepScript {
 public:
  struct Position {
    size_t next = 0;  // the next step, counted among the step lines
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
  // `patience`: how long the program may wait idle, with nothing left to
  // do, at one step. `describe`: after each step, print the foreground
  // window (for a person at a terminal).
  ScriptedUser(std::unique_ptr<StepScript> script, std::chrono::milliseconds patience,
               bool describe);
  // Stops after the step under way.
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // One turn: false once the script failed.
  bool Turn();
  // Whether the program has had nothing left to do but wait for its user,
  // at step `step`, for the whole patience.
  bool OutOfPatience(size_t step);
  // Waits until the window settles, however long it works, or until the
  // foreground moves on from it; false when the user stops first.
  bool Settle(HWND window);

  std::unique_ptr<StepScript> script_;
  const std::chrono::milliseconds patience_;
  const bool describe_;
  std::atomic<bool> stop_{false};
  // Made by the user's thread, which it leaves out.
  std::unique_ptr<QuietWatch> quiet_;
  size_t quiet_step_ = SIZE_MAX;
  Clock::time_point next_look_;
  HWND described_ = nullptr;
  size_t described_step_ = SIZE_MAX;
  std::thread thread_;
};

}  // namespace kq
