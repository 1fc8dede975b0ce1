/*
 * Spawns a child with pipes on its standard streams, pumps them from one poll loop until both
 * outputs close or time runs out, then reaps the child and records how it ended. RunProgram drives
 * these steps in that order, and a single deadline, taken just after the spawn, bounds both
 * pumping and reaping. BackgroundRun makes the same call on a thread, feeding the child from a
 * pipe whose write end it keeps. That thread fills the result, so it may be read only after Finish
 * has joined it.
 */
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace kqtest {
namespace {

using Clock = std::chrono::steady_clock;

// An end that is closed or was never opened is -1, so closing twice does nothing and the
// destructor covers each early return. A copy would close the same descriptor number a second
// time, when it may already belong to something else.
class Pipe {
 public:
  Pipe() {
    // Close-on-exec leaves the child only the dup2 copies. If it inherited the write end of its
    // own input, it would never see end of file there.
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return ends_[0] >= 0; }
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void CloseReadEnd() { Close(0); }
  void CloseWriteEnd() { Close(1); }

 private:
  void Close(int which) {
    if (ends_[which] >= 0) ::close(ends_[which]);
    ends_[which] = -1;
  }
  int ends_[2];
};

// The test's environment with the options' variables added or replaced.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals) variables[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
  }
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// The pointers lead into `strings`, which must outlive them unchanged. The closing null marks the
// end of argv and envp for posix_spawn.
std::vector<char*> PointerList(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Never negative, because poll takes a negative time-out as "wait for ever". Fractions are
// dropped: 0.4 ms left gives 0.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}

// Feeds the input and collects both outputs until the child closes them or
// the deadline passes. False on the deadline.
bool ExchangeData(Pipe& input, Pipe& out, Pipe& err, const std::string& text,
                  Clock::time_point deadline, ProcessResult* result) {
  size_t written = 0;
  if (text.empty()) input.CloseWriteEnd();
  // A blocking write of more than the pipe holds would wait for a child that
  // is itself waiting for us to read its output.
  if (input.write_end() >= 0) ::fcntl(input.write_end(), F_SETFL, O_NONBLOCK);
  // The outputs end the loop, not the input: text still unsent when both have closed is dropped.
  while (out.read_end() >= 0 || err.read_end() >= 0) {
    // Checked here too: a child that writes without end keeps poll ready.
    if (Clock::now() >= deadline) return false;
    pollfd watched[3];
    nfds_t count = 0;
    const auto watch = [&](int fd, short events) {
      if (fd >= 0) watched[count++] = pollfd{fd, events, 0};
    };
    watch(input.write_end(), POLLOUT);
    watch(out.read_end(), POLLIN);
    watch(err.read_end(), POLLIN);
    const int ready = ::poll(watched, count, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Zero is the deadline passing with nothing ready; a poll error other than EINTR is treated
    // alike, so the caller kills the child.
    if (ready <= 0) return false;
    for (nfds_t i = 0; i < count; ++i) {
      // Hang-up and error bits count too: the read or write that follows then meets the end of
      // file or the error and closes that end.
      if (watched[i].revents == 0) continue;
      const int fd = watched[i].fd;
      if (fd == input.write_end()) {
        const ssize_t sent = ::write(fd, text.data() + written, text.size() - written);
        if (sent > 0) written += static_cast<size_t>(sent);
        const bool retry = sent < 0 && (errno == EAGAIN || errno == EINTR);
        // A full pipe keeps the offset, and the next POLLOUT resumes from it. Any other failure,
        // such as EPIPE from a child that closed its input, stops the feeding while output is
        // still collected.
        if ((sent < 0 && !retry) || written == text.size()) input.CloseWriteEnd();
        continue;
      }
      char chunk[4096];
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got > 0) {
        (fd == out.read_end() ? result->out : result->err).append(chunk, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        (fd == out.read_end() ? out : err).CloseReadEnd();
      }
    }
  }
  return true;
}

// Waits for the child, killing it at the deadline.
void Reap(pid_t child, Clock::time_point deadline, ProcessResult* result) {
  int status = 0;
  for (;;) {
    // Waiting without blocking lets the loop watch the deadline. After a kill it goes on until the
    // child is collected, so no zombie remains; a caller that has already set timed_out has sent
    // the signal itself.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return;
    if (Clock::now() >= deadline && !result->timed_out) {
      result->timed_out = true;
      ::kill(child, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Exit code 3 gives exit_status 3 and signal 0; a SIGKILL leaves exit_status at -1 and sets
  // signal 9.
  if (WIFEXITED(status)) result->exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result->signal = WTERMSIG(status);
}

}  // namespace

std::string BinaryDirectory() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string executable(path, static_cast<size_t>(length));
  return executable.substr(0, executable.rfind('/'));
}

std::string BuiltProgram(const std::string& name) { return BinaryDirectory() + "/" + name; }

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty PATH element means the current folder: "/opt/bin::/bin" tries "/opt/bin/x", "./x",
    // then "/bin/x".
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

ProcessResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  // A child that exits without reading its input must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  Pipe input, out, err;
  if (!input.ok() || !out.ok() || !err.ok()) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(
      &actions, options.input_fd >= 0 ? options.input_fd : input.read_end(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);

  // argv[0] is the path itself. Both string vectors must be complete before PointerList runs,
  // since growth could move the strings.
  std::vector<std::string> argv_strings{path};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_strings = ChildEnvironment(options);
  std::vector<char*> argv = PointerList(argv_strings);
  std::vector<char*> envp = PointerList(env_strings);

  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno.
  if (spawned != 0) {
    result.err = "cannot start " + path + ": " + std::strerror(spawned);
    return result;
  }
  result.started = true;
  // While the parent held the output write ends, the reads could never reach end of file and each
  // run would last until its deadline.
  input.CloseReadEnd();
  out.CloseWriteEnd();
  err.CloseWriteEnd();

  const Clock::time_point deadline = Clock::now() + options.timeout;
  // With input_fd set the text is empty, which makes ExchangeData close the unused input pipe at
  // once.
  const std::string& text = options.input_fd >= 0 ? std::string() : options.input;
  if (!ExchangeData(input, out, err, text, deadline, &result)) {
    result.timed_out = true;
    ::kill(child, SIGKILL);
  }
  Reap(child, deadline, &result);
  return result;
}

BackgroundRun::BackgroundRun(const std::string& path, const std::vector<std::string>& arguments,
                             ProcessOptions options) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  write_end_ = ends[1];
  options.input_fd = ends[0];
  // The lambda copies its arguments, as the constructor returns before the program ends. The read
  // end closes only after RunProgram, which has ignored SIGPIPE by then, so a late Write gets an
  // error and not a signal.
  thread_ = std::thread([this, path, arguments, options] {
    result_ = RunProgram(path, arguments, options);
    ::close(options.input_fd);
  });
}

BackgroundRun::~BackgroundRun() { Finish(); }

// Blocks while the pipe is full. After Finish, or once the program's run is over, the text is
// dropped silently.
void BackgroundRun::Write(const std::string& text) {
  size_t written = 0;
  while (write_end_ >= 0 && written < text.size()) {
    const ssize_t sent = ::write(write_end_, text.data() + written, text.size() - written);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    written += static_cast<size_t>(sent);
  }
}

// The close must precede the join, or a program reading to end of file would run until its
// time-out. A second call skips both steps, so the destructor may follow an explicit Finish.
const ProcessResult& BackgroundRun::Finish() {
  if (write_end_ >= 0) ::close(write_end_);
  write_end_ = -1;
  if (thread_.joinable()) thread_.join();
  return result_;
}

std::string HangGuardSeconds() {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kHangGuard).count());
}

ProcessResult RunKqMachine(const std::string& root, const std::vector<std::string>& arguments) {
  ProcessOptions options;
  options.environment = {{"KQ_MACHINE_ROOT", root}};
  std::vector<std::string> all = arguments;
  // Only the place right after "run" is checked. {"run", "x"} becomes {"run", "--timeout", "900",
  // "x"}, the guard being 15 minutes.
  if (!all.empty() && all[0] == "run" && (all.size() < 2 || all[1] != "--timeout")) {
    all.insert(all.begin() + 1, {"--timeout", HangGuardSeconds()});
  }
  return RunProgram(BuiltProgram("kq-machine"), all, options);
}

}  // namespace kqtest
