/*
 * Decides whether a program's windows have someone to answer them and, when the environment names
 * a script, starts one user to play it. HasUser makes that start once; the user then works through
 * FileScript, which hands it the steps and the current position and writes the position back if it
 * moved. The position lies in a store shared by the session's programs and is touched only under
 * that store's lock. MayAct ties acting to owning the machine's foreground window, and Fail ends
 * the whole process.
 */
#include "platform/user/user_presence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/machine/file_io.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/processes/process_records.h"
#include "platform/user/desktop.h"
#include "platform/user/scripted_user.h"
#include "platform/user/user_steps.h"
#include "platform/user/window_events.h"
#include "platform/user/window_object.h"

namespace kq {
namespace {

constexpr size_t kMaxScriptSize = 1 << 20;

// A count and not a flag, so that users whose lives overlap can leave in any order.
std::atomic<int> in_process_users{0};

// The steps of a file, the place in them kept in the machine root.
class FileScript : public StepScript {
 public:
  FileScript(std::string path, std::string session)
      : path_(std::move(path)), session_(std::move(session)) {}

  // The lock spans reading, acting and writing back, so that two programs of a session cannot take
  // the same step. Without a path or the lock, `act` is not called at all.
  void Hold(const Holder& act) override {
    std::string cursor_path;
    std::string error;
    if (!MachineStorePath(UserCursorStore(session_), &cursor_path, &error)) return;
    StoreLock lock(cursor_path);
    if (!lock.held(&error)) return;
    bool known = false;
    Position position = ReadPosition(cursor_path, &known);
    // SIZE_MAX stands for "nothing usable stored": it differs from the position of a fresh
    // session, so the store is written even if `act` took no step.
    const size_t before = known ? position.next : SIZE_MAX;
    struct stat status;
    // Looked up before the steps are read: if the script closes in between, the end is merely seen
    // one call later. The other way round, lines added after the read could be missed and the
    // script still called ended.
    const bool ended = ::stat((path_ + std::string(kScriptOpenSuffix)).c_str(), &status) != 0;
    act(ReadSteps(), ended, &position);
    if (position.next != before) {
      ReplaceFile(cursor_path, std::to_string(position.next) + "\n", &error);
    }
  }

  bool MayAct(HWND foreground) override {
    std::optional<DesktopWindow> machine_foreground = DesktopForeground();
    // When the machine's foreground went with its process, a shown window
    // of this one comes forward, as Windows activates another window. Only
    // while there is none: `foreground` may already have been closed, and
    // the window that followed it published itself meanwhile.
    if (!machine_foreground) {
      ClaimFreeForeground(foreground);
      machine_foreground = DesktopForeground();
    }
    // A handle value means something only within its process, so the pid must match as well.
    return machine_foreground && machine_foreground->pid == ::getpid() &&
           machine_foreground->value == reinterpret_cast<uintptr_t>(foreground);
  }

  void Fail(const std::string& message) override {
    std::fprintf(stderr, "user: %s\n", message.c_str());
    std::string path;
    std::string error;
    if (MachineStorePath(UserFailureStore(session_), &path, &error))
      ReplaceFile(path, message + "\n", &error);
    RecordWindowEvent("user-failed", {message});
    RecordWindowEvent("exit", {std::to_string(kUserFailureStatus)});
    // _Exit neither flushes streams nor runs exit handlers. So output is flushed here, and
    // StopScriptUser cannot delete the user, which owns this object, in the middle of this call.
    std::fflush(nullptr);
    std::_Exit(kUserFailureStatus);
  }

 private:
  // Only the first line counts. An unreadable, empty or non-numeric store gives a default position
  // with `known` false.
  Position ReadPosition(const std::string& cursor_path, bool* known) {
    Position position;
    std::string text;
    std::string error;
    *known = false;
    if (!ReadStore(cursor_path, 128, &text, &error) || text.empty()) return position;
    const auto next =
        ParseWholeNumber(std::string_view(text).substr(0, text.find('\n')), 0, SIZE_MAX);
    if (next) {
      position.next = static_cast<size_t>(*next);
      *known = true;
    }
    return position;
  }

  std::vector<std::string> ReadSteps() {
    std::vector<std::string> steps;
    std::string text;
    std::string error;
    if (!ReadWholeFile(path_, kMaxScriptSize, &text, &error)) return steps;
    // A last line without its end may still be being written.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line = std::string_view(text).substr(start, end - start);
      if (IsStepLine(line)) steps.emplace_back(line);
    }
    struct stat status;
    const bool open = ::stat((path_ + std::string(kScriptOpenSuffix)).c_str(), &status) == 0;
    if (!open && start < text.size() && IsStepLine(std::string_view(text).substr(start))) {
      steps.emplace_back(text.substr(start));
    }
    return steps;
  }

  const std::string path_;
  const std::string session_;
};

ScriptedUser* script_user = nullptr;

void StopScriptUser() {
  delete script_user;
  script_user = nullptr;
}

bool StartScriptUser() {
  const char* script = std::getenv(kUiScriptVariable);
  if (!script || !*script) return false;
  std::string session;
  if (const char* inherited = std::getenv(kUiSessionVariable)) session = inherited;
  // With no session inherited, this process founds one. The start time keeps a reused pid from
  // picking up an older session's stores: pid 4012 started at 88123 gives "4012-88123".
  if (session.empty()) {
    session =
        std::to_string(::getpid()) + "-" + std::to_string(ProcessStartTime(::getpid()).value_or(0));
    ::setenv(kUiSessionVariable, session.c_str(), 1);
  }
  // What the user's thread uses must outlive it: made before the exit
  // handler is registered, they are destroyed after it has run.
  WindowLock();
  QueueSignal();
  AllWindowsLocked();
  TopLevelWindowsLocked();
  DesktopForeground();
  const char* reader = std::getenv(kUiReaderVariable);
  script_user = new ScriptedUser(std::make_unique<FileScript>(script, session), UserPatience(),
                                 reader && std::string_view(reader) == "1");
  std::atexit(StopScriptUser);
  return true;
}

}  // namespace

std::string UserCursorStore(std::string_view session) {
  return "user-cursor." + std::string(session);
}

std::string UserFailureStore(std::string_view session) {
  return "user-failure." + std::string(session);
}

bool HasUser() {
  // A test's own user answers first, so the script is not started while one is there.
  if (in_process_users > 0) return true;
  static std::once_flag started;
  static bool has_script = false;
  std::call_once(started, [] { has_script = StartScriptUser(); });
  return has_script;
}

void AddInProcessUser() { ++in_process_users; }
void RemoveInProcessUser() { --in_process_users; }

}  // namespace kq
