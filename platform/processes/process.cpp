/*
 * Starts host programs with posix_spawnp and collects their exit status for Windows-style handles.
 * StartProcess puts a ProcessObject with the new pid behind a handle, and waits and exit code
 * queries on it end in waitpid, whose status Ended keeps. The kernel hands out a child's status
 * once, so Wait and ExitCode hold reaping_ and test ended_ before they ask again. The destructor
 * sees to a program not yet collected.
 */
#include "platform/processes/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/handle_table.h"
#include "platform/core/wait.h"
#include "platform/core/windows_errors.h"

extern char** environ;

namespace kq {
namespace {

using Clock = std::chrono::steady_clock;

// Between two looks at a process that a timed wait watches.
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Takes the error number that posix_spawn functions return. A path that is too long counts as not
// found, since no program can have it.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// posix_spawn's attribute and file-action objects, destroyed with the scope.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the first errno value.
  int Prepare(const char* directory) {
    // Ignored signals and the signal mask pass through exec, so the child needs both reset: all
    // signals to their default action, and none blocked.
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    // Evaluated in order, as the file actions must be.
    const int results[] = {
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
        posix_spawnattr_setsigdefault(&attributes_, &all_signals),
        posix_spawnattr_setsigmask(&attributes_, &no_signals),
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1),
        directory ? posix_spawn_file_actions_addchdir_np(&actions_, directory) : 0,
    };
    for (const int result : results) {
      if (result != 0) return result;
    }
    return 0;
  }

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// A signal ends a program as an abort would on Windows.
constexpr DWORD kExitCodeAfterSignal = 3;

}  // namespace

// Takes no lock, as nobody else may still use an object being destroyed. The thread copies the pid
// because it outlives the object.
ProcessObject::~ProcessObject() {
  if (ended_ || TryReap()) return;
  try {
    std::thread([pid = pid_] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the zombie stays until this process ends.
  }
}

DWORD ProcessObject::Wait(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    std::lock_guard<std::timed_mutex> lock(reaping_);
    if (!ended_) ReapBlocking();
    return ended_ ? WAIT_OBJECT_0 : WAIT_FAILED;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Another thread may hold the lock while it waits, so the time spent getting it counts against
  // the same deadline.
  std::unique_lock<std::timed_mutex> lock(reaping_, deadline);
  if (!lock.owns_lock()) return WAIT_TIMEOUT;
  // The program is looked at before the clock, so a wait of 0 milliseconds still notices one that
  // has already ended. The sleep is cut to the time left: with 1 ms to go it sleeps 1 ms, not 2.
  while (!ended_ && !TryReap()) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::min<Clock::duration>(left, kPollInterval));
  }
  return WAIT_OBJECT_0;
}

std::optional<DWORD> ProcessObject::ExitCode() {
  std::lock_guard<std::timed_mutex> lock(reaping_);
  if (!ended_ && !TryReap()) return std::nullopt;
  return exit_code_;
}

void ProcessObject::Ended(int status) {
  ended_ = true;
  exit_code_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : kExitCodeAfterSignal;
}

// True once the program has ended. A child that cannot be waited for
// (ECHILD: someone else collected it) has ended too.
bool ProcessObject::ReapBlocking() {
  // Stays 0 when waitpid fails with ECHILD, which Ended then reads as a normal exit with code 0.
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result == pid_ || (result < 0 && errno == ECHILD)) Ended(status);
  return ended_;
}

bool ProcessObject::TryReap() {
  int status = 0;
  // WNOHANG makes waitpid return 0 for a program still running, which leaves ended_ false.
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == pid_ || (result < 0 && errno == ECHILD)) Ended(status);
  return ended_;
}

DWORD StartProcess(const std::vector<std::string>& arguments, const char* directory,
                   HANDLE* process, const std::vector<std::string>* environment) {
  if (process) *process = nullptr;
  if (arguments.empty() || arguments[0].empty()) return ERROR_FILE_NOT_FOUND;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // These pointers borrow the caller's strings, which must stay unchanged until the spawn returns.
  // The cast only fits the parameter type; posix_spawnp does not write to them.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  int error = setup.Prepare(directory);
  pid_t pid = 0;
  if (!error) {
    std::vector<char*> envp;
    if (environment) {
      for (const std::string& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
      envp.push_back(nullptr);
    }
    // The error comes back as the result, not in errno. An empty but non-null environment gives
    // the child no variables, while null passes on this process's own.
    error = posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(),
                         environment ? envp.data() : environ);
  }
  if (error) return ErrorFromErrno(error);

  // Without a `process` to fill, this is the sole reference, so the object is destroyed on return
  // and its destructor arranges the reaping.
  auto started = std::make_shared<ProcessObject>(pid);
  if (process) *process = RegisterHandle(std::move(started));
  return ERROR_SUCCESS;
}

}  // namespace kq

// Exit codes kept by ProcessObject lie between 0 and 255, so STILL_ACTIVE, 259, cannot be mistaken
// for one.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  const std::shared_ptr<kq::ProcessObject> object = kq::LookupHandleOf<kq::ProcessObject>(process);
  if (!object || !exit_code) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exit_code = object->ExitCode().value_or(STILL_ACTIVE);
  return TRUE;
}
