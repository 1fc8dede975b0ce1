// Runs a built program as a child process, as a user or script would: with
// arguments, extra environment and standard input, capturing its output and
// exit status, and killing it when it outlives its time-out. The first run
// makes the test process ignore SIGPIPE, so that a child that exits without
// reading its input cannot end the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kqtest {

// How long a child may run before it is taken for hung: as long as ctest
// lets a whole test run, so that only a hang ends it, however busy the
// machine. A test that expects a program to hang sets its own shorter
// bound and asserts the kill.
inline constexpr std::chrono::minutes kHangGuard{15};
// The same guard for the machine's waits, which count milliseconds.
inline constexpr uint32_t kHangGuardMilliseconds =
    static_cast<uint32_t>(std::chrono::milliseconds(kHangGuard).count());

// The same guard as `kq-machine run --timeout`'s operand, in seconds.
std::string HangGuardSeconds();

// Polls `condition`, pausing `pause` between tries, until it holds: false
// only when the hang guard runs out first.
template <typename Condition>
bool PollUntil(Condition condition,
               std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > guard) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

struct ProcessOptions {
  // Added to (or replacing in) the test's own environment.
  std::vector<std::pair<std::string, std::string>> environment;
  std::string input{};
  std::chrono::milliseconds timeout{kHangGuard};
  // When set, the child reads its standard input from this descriptor
  // instead (a pipe the test writes to as it goes); `input` is not used.
  int input_fd = -1;
};

struct ProcessResult {
  bool started = false;
  bool timed_out = false;
  int exit_status = -1;  // when the program exited by itself
  int signal = 0;        // when a signal ended it
  std::string out;
  std::string err;

  bool ExitedWith(int status) const { return started && signal == 0 && exit_status == status; }
};

// The folder of the running test executable, where the build puts programs.
std::string BinaryDirectory();

// `name` in BinaryDirectory().
std::string BuiltProgram(const std::string& name);

// Full path of the installed tool `name` found on PATH (the test oracles),
// or empty when no folder on PATH has it as an executable.
std::string FindOnPath(const std::string& name);

ProcessResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// A program run on a thread of its own while the test goes on, its standard
// input written as the test goes (as a person types steps for kq-machine
// run). Finish closes the input and waits for the program.
class BackgroundRun {
 public:
  BackgroundRun(const std::string& path, const std::vector<std::string>& arguments,
                ProcessOptions options);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void Write(const std::string& text);
  const ProcessResult& Finish();

 private:
  int write_end_ = -1;
  std::thread thread_;
  ProcessResult result_;
};

// Runs the built kq-machine on the machine root `root`. A `run` that names
// no time-out of its own gets the hang guard instead of the command's
// default, which is meant for a person at a terminal.
ProcessResult RunKqMachine(const std::string& root, const std::vector<std::string>& arguments);

}  // namespace kqtest
