/*
 * Drives a child process over two pipes: lines it prints tell how far it has got, and closing its
 * input tells it to finish. The constructor starts it and reads the first line, AwaitOwnership
 * reads the next, and Release or Kill ends it through Reap. A failed start leaves pid_ at -1,
 * after which reads give an empty string and Release gives false.
 */
#include "tests/support/mutex_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/process_runner.h"

extern char** environ;

namespace kqtest {
namespace {

using Clock = std::chrono::steady_clock;

void CloseIfOpen(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

MutexHolder::MutexHolder(const std::string& name) {
  // The holder ends before the test has written anything it would read.
  ::signal(SIGPIPE, SIG_IGN);
  int to_child[2];
  int from_child[2];
  // Close-on-exec keeps the pipes' original descriptors out of the child. If it inherited the
  // write end of its own input, closing input_ here would not give it end of file, and Reap would
  // wait forever.
  if (::pipe2(to_child, O_CLOEXEC) != 0) return;
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  const std::string program = BuiltProgram("kq-mutex-holder");
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()),
                             nullptr};
  // posix_spawn returns an error number and may leave pid_ unspecified on failure, hence the
  // reset.
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
  if (pid_ > 0) creation_ = ReadLine(kHangGuard);
}

MutexHolder::~MutexHolder() {
  if (pid_ > 0) Release();
  CloseIfOpen(&input_);
  CloseIfOpen(&output_);
}

std::string MutexHolder::AwaitOwnership(std::chrono::milliseconds timeout) {
  return ReadLine(timeout);
}

// The holder reads its input only once it owns the mutex, so unless it fails earlier, this call
// lasts at least until then.
bool MutexHolder::Release() {
  CloseIfOpen(&input_);
  return Reap();
}

void MutexHolder::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  // Collects the killed process so that no zombie stays behind. The result is false, as a signal
  // ended it.
  Reap();
}

std::string MutexHolder::ReadLine(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // One read may bring several lines. After "new\nacquired\n" the first call returns "new", and
    // the next finds "acquired" here without polling.
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    // Worked out anew on each round, so interrupted or partial reads don't extend the timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (output_ < 0 || left.count() <= 0) return "";
    pollfd watched{output_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "";
    char chunk[256];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      CloseIfOpen(&output_);
      return "";
    }
    pending_.append(chunk, static_cast<size_t>(got));
  }
}

bool MutexHolder::Reap() {
  if (pid_ <= 0) return false;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Makes a second Release, Kill or the destructor skip a process already waited for, whose number
  // the system may reuse.
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kqtest
