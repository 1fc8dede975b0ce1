#include "platform/user/scripted_user_quiet.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/processes/process_records.h"
#include "platform/user/window_object.h"

namespace kq {
namespace {

using Clock = QuietWatch::Clock;

// A waiting loop wakes now and then to look for requests; one that has not
// waited again for this long is at work.
constexpr auto kLongestWake = std::chrono::milliseconds(250);

// The numbered entries of a /proc folder; false when `visit` said so.
template <typename Visit>
bool AllNumbered(const std::string& folder, const Visit& visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return true;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::optional<uint64_t> number = ParseWholeNumber(entry->d_name, 1, 0x7FFFFFFF);
    if (number && !visit(static_cast<pid_t>(*number))) return false;
  }
  return true;
}

// Whether every thread in a loop waits there with nothing queued; their
// host ids in `in_loops`.
bool LoopsWait(Clock::time_point now, std::set<pid_t>* in_loops) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  for (const auto& [handle, window] : AllWindowsLocked()) {
    const MessageQueue& queue = *window->queue;
    if (queue.ended || queue.loop_depth == 0) continue;
    if (!queue.input.empty() || !queue.sent.empty()) return false;
    if (!queue.idle && now - queue.woke > kLongestWake) return false;
    in_loops->insert(queue.host_thread);
  }
  return true;
}

std::string ThreadFile(pid_t thread, const char* name) {
  return "/proc/self/task/" + std::to_string(thread) + "/" + name;
}

// Whether the thread is blocked, and not on the disk or a timer.
bool ThreadBlocked(pid_t thread) {
  std::string text;
  std::string error;
  if (!ReadWholeFile(ThreadFile(thread, "stat"), 4096, &text, &error)) return true;  // ended
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= text.size()) return false;
  const char state = text[name_end + 2];
  if (state != 'S') return state == 'T' || state == 't';
  // Where the host does not tell the call it waits in, its state is all
  // there is to go by.
  if (!ReadWholeFile(ThreadFile(thread, "syscall"), 4096, &text, &error)) return true;
  return WaitsInBlockingCall(text);
}

bool NoLiveChild() {
  const pid_t self = ::getpid();
  return AllNumbered("/proc", [self](pid_t pid) {
    const std::optional<HostProcessState> state = ReadHostProcessState(pid);
    return !state || state->parent != self || state->state == 'Z' || state->state == 'X';
  });
}

}  // namespace

bool WaitsInBlockingCall(std::string_view syscall_text) {
  const std::string_view first = syscall_text.substr(0, syscall_text.find_first_of(" \n"));
  // The thread woke between the reads of its state and of its call.
  if (first == "running") return false;
  // Otherwise the call's number, or -1 for a thread blocked outside any.
  const std::optional<uint64_t> call = ParseWholeNumber(first, 0, 100000);
  return !call || (*call != SYS_nanosleep && *call != SYS_clock_nanosleep);
}

QuietWatch::Clock::duration QuietWatch::Look() {
  const Clock::time_point now = Clock::now();
  std::set<pid_t> in_loops;
  const bool quiet = LoopsWait(now, &in_loops) &&
                     AllNumbered("/proc/self/task",
                                 [&](pid_t thread) {
                                   return thread == user_ || in_loops.count(thread) ||
                                          ThreadBlocked(thread);
                                 }) &&
                     NoLiveChild();
  if (!quiet || !since_) {
    since_ = now;
    return Clock::duration::zero();
  }
  return now - *since_;
}

}  // namespace kq
