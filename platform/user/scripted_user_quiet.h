// Whether this process has nothing left to do but wait for its user, so
// that a step that waits for a window which has not come may be given up
// once that has lasted. A slow or busy machine never makes it so: work only
// waits longer for the processor, and what is judged is whether work is
// left, not how fast it goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace kq {

// Looked at now and then by the user's thread. The process is quiet while
//  - every thread in a message loop waits there with nothing queued (the
//    short wake-ups of a waiting loop aside),
//  - every other thread but the user's own is blocked: it neither runs nor
//    waits for the processor (which a thread at work does however busy the
//    machine is), nor waits on the disk, nor sleeps on a timer (a
//    program's Sleep),
//  - and no process it started is alive.
class QuietWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit QuietWatch(pid_t user) : user_(user) {}

  // How long the process has been quiet, up to now; zero when it is not.
  Clock::duration Look();
  // Starts over, as after a step taken.
  void Restart() { since_.reset(); }

 private:
  const pid_t user_;
  std::optional<Clock::time_point> since_;
};

// Whether a sleeping thread whose /proc syscall file reads `syscall_text`
// waits for something other than a timer; false too when it runs again.
bool WaitsInBlockingCall(std::string_view syscall_text);

}  // namespace kq
