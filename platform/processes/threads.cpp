/*
 * Starts a detached standard thread and hands back a handle to wait on. The thread and the
 * handle's object share one state: the thread sets its flag under the mutex when the start
 * function returns, and waiters block until they see it.
 */
#include "platform/processes/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/handle_table.h"
#include "platform/core/wait.h"

namespace kq {
namespace {

// What a thread and the waiters on its handle share; the handle may be
// closed while the thread still runs.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable ended_signal;
  bool ended = false;
};

class ThreadObject : public WaitableObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Testing the flag lets a wait on a thread that has already ended return at once, and sends
    // spurious wake-ups back to waiting. The flag is not reset, so later waits succeed too.
    const auto ended = [this] { return state_->ended; };
    if (milliseconds == INFINITE) {
      state_->ended_signal.wait(lock, ended);
      return WAIT_OBJECT_0;
    }
    return state_->ended_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), ended)
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
  }

 private:
  std::shared_ptr<ThreadState> state_;
};

std::atomic<unsigned> next_thread_id{1};

}  // namespace
}  // namespace kq

uintptr_t _beginthreadex(void*, unsigned, ThreadStart start, void* argument, unsigned,
                         unsigned* thread_id) {
  if (!start) return 0;
  auto state = std::make_shared<kq::ThreadState>();
  // Registered before the thread starts, so a failed start has to close it again.
  HANDLE handle = kq::RegisterHandle(std::make_shared<kq::ThreadObject>(state));
  try {
    // The captured copy of the state keeps the mutex and the signal alive when the handle is
    // closed first.
    std::thread([state, start, argument] {
      start(argument);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->ended = true;
      state->ended_signal.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    CloseHandle(handle);
    return 0;
  }
  if (thread_id) *thread_id = kq::next_thread_id++;
  return reinterpret_cast<uintptr_t>(handle);
}
