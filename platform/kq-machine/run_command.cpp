// kq-machine run: starts a Windows command line in the machine, waits for
// it and everything it starts, and reports each program's exit status.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/refusal.h"
#include "platform/kq-machine/user_script.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/transcript.h"
#include "platform/processes/create_process.h"
#include "platform/processes/process_records.h"

namespace kq_machine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimedOut = 99;
constexpr int kUserFailed = 99;
constexpr uint64_t kDefaultTimeoutSeconds = 120;
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// A signal ends a program as an abort would on Windows.
constexpr int kStatusAfterSignal = 3;

// The parent of every live process, from /proc.
std::map<pid_t, pid_t> ParentsOfAll() {
  std::map<pid_t, pid_t> parents;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) return parents;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::optional<uint64_t> pid = kq::ParseWholeNumber(entry->d_name, 1, 0x7FFFFFFF);
    if (!pid) continue;
    const std::optional<kq::HostProcessState> state =
        kq::ReadHostProcessState(static_cast<pid_t>(*pid));
    if (state) parents[static_cast<pid_t>(*pid)] = state->parent;
  }
  return parents;
}

// Ends every process below this one; orphans come back to this one (it is
// their subreaper), so a pass that finds none left ends it.
void EndDescendants() {
  for (int pass = 0; pass < 100; ++pass) {
    const std::map<pid_t, pid_t> parents = ParentsOfAll();
    std::set<pid_t> below = {::getpid()};
    bool grew = true;
    while (grew) {
      grew = false;
      for (const auto& [pid, parent] : parents) {
        if (below.count(parent) && below.insert(pid).second) grew = true;
      }
    }
    below.erase(::getpid());
    if (below.empty()) return;
    for (const pid_t pid : below) ::kill(pid, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

int RunRun(const std::vector<std::string>& operands) {
  uint64_t timeout_seconds = kDefaultTimeoutSeconds;
  std::optional<std::string> script_file;
  std::vector<std::string> words = operands;
  while (!words.empty() && (words[0] == "--timeout" || words[0] == "--script")) {
    if (words.size() < 2) return UsageError(words[0] + " takes a value");
    if (words[0] == "--script") {
      script_file = words[1];
    } else {
      const std::optional<uint64_t> seconds = kq::ParseWholeNumber(words[1], 1, 86400);
      if (!seconds) return UsageError("--timeout takes whole seconds from 1 to 86400");
      timeout_seconds = *seconds;
    }
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.size() != 1) {
    return UsageError("'run' takes [--timeout S] [--script FILE] LINE, the line quoted whole");
  }

  std::string error;
  if (!CheckMachineStores(&error)) return Refuse(error);
  if (!StartUserScript(script_file, &error)) return Refuse(error);
  // Programs whose creators end before them come back to this process, so
  // that it can wait for them and end them.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const uint64_t first_event = kq::LastTranscriptSequence();
  std::string line = words[0];
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &startup,
                      &started)) {
    return Refuse("cannot start " + kq::QuoteForMessage(words[0]) + ": error " +
                  std::to_string(GetLastError()));
  }
  CloseHandle(started.hThread);
  // Reaped here below, each by its pid.
  const pid_t first_pid = static_cast<pid_t>(started.dwProcessId);
  std::map<pid_t, int> reaped;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  while (true) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      reaped[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : kStatusAfterSignal;
      continue;
    }
    if (pid < 0) break;  // no one left
    if (const std::optional<std::string> failure = UserFailure()) {
      EndDescendants();
      std::fprintf(stderr, "kq-machine: the user failed at %s\n", failure->c_str());
      return kUserFailed;
    }
    if (Clock::now() >= deadline) {
      EndDescendants();
      std::printf("timed out\n");
      return kTimedOut;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // The process handle's own wait would find nothing left to reap.
  CloseHandle(started.hProcess);

  std::map<pid_t, int> exits;
  std::vector<kq::TranscriptEvent> starts;
  for (kq::TranscriptEvent& event : kq::ReadTranscript(first_event)) {
    if (event.event == "start")
      starts.push_back(std::move(event));
    else if (event.event == "exit" && event.fields.size() == 1) {
      exits[event.pid] =
          static_cast<int>(kq::ParseWholeNumber(event.fields[0], 0, 0xFFFFFFFF).value_or(0));
    }
  }
  int first_status = reaped.count(first_pid) ? reaped[first_pid] : 0;
  for (const kq::TranscriptEvent& start : starts) {
    int status = exits.count(start.pid)    ? exits[start.pid]
                 : reaped.count(start.pid) ? reaped[start.pid]
                                           : kStatusAfterSignal;
    if (start.pid == first_pid) first_status = status;
    std::printf("%s %d\n", start.image.c_str(), status);
  }
  if (const std::optional<std::string> failure = UserFailure()) {
    std::fprintf(stderr, "kq-machine: the user failed at %s\n", failure->c_str());
    return kUserFailed;
  }
  return first_status & 0xFF;
}

}  // namespace kq_machine
