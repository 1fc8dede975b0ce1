#include "platform/kq-machine/user_script.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/machine/file_io.h"
#include "platform/machine/store_file.h"
#include "platform/user/user_presence.h"

namespace kq_machine {
namespace {

constexpr std::string_view kScriptStore = "user-script";
constexpr size_t kMaxScriptSize = 1 << 20;

// Appends what standard input brings, line by line, and closes the script
// at its end.
void FeedStandardInput(std::string script, std::string open_marker) {
  char line[4096];
  std::string error;
  while (std::fgets(line, sizeof line, stdin)) {
    std::string text = line;
    if (text.empty() || text.back() != '\n') text += '\n';
    kq::AppendToFile(script, text, &error);
  }
  ::unlink(open_marker.c_str());
}

// The session of this run's programs.
std::string RunSession() { return "run-" + std::to_string(::getpid()); }

}  // namespace

bool StartUserScript(const std::optional<std::string>& script_file, std::string* error) {
  // The run's own script and stores: another run on the same machine,
  // started meanwhile, must not replace its steps.
  const std::string session = RunSession();
  std::string script;
  std::string cursor;
  std::string failure;
  if (!kq::MachineStorePath(std::string(kScriptStore) + "." + session, &script, error) ||
      !kq::MachineStorePath(kq::UserCursorStore(session), &cursor, error) ||
      !kq::MachineStorePath(kq::UserFailureStore(session), &failure, error)) {
    return false;
  }
  // What an earlier run of the same process number left.
  ::unlink(cursor.c_str());
  ::unlink(failure.c_str());
  const std::string open_marker = script + std::string(kq::kScriptOpenSuffix);
  std::string steps;
  if (script_file && !kq::ReadWholeFile(*script_file, kMaxScriptSize, &steps, error)) return false;
  if (!kq::ReplaceFile(script, steps, error)) return false;
  if (!script_file && !kq::ReplaceFile(open_marker, "", error)) return false;
  ::setenv(kq::kUiScriptVariable, script.c_str(), 1);
  ::setenv(kq::kUiSessionVariable, session.c_str(), 1);
  // A person at a terminal sees the foreground window after each step.
  ::setenv(kq::kUiReaderVariable, !script_file && ::isatty(STDIN_FILENO) ? "1" : "0", 1);
  if (!script_file) std::thread(FeedStandardInput, script, open_marker).detach();
  return true;
}

std::optional<std::string> UserFailure() {
  std::string path;
  std::string text;
  std::string error;
  if (!kq::MachineStorePath(kq::UserFailureStore(RunSession()), &path, &error) ||
      !kq::ReadStore(path, 4096, &text, &error) || text.empty()) {
    return std::nullopt;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace kq_machine
