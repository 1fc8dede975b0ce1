// Programs started by this process. A process handle is signalled when the
// program ends: WaitForSingleObject (wait.h) waits for it and CloseHandle
// (handle_table.h) lets go of it. A program that nobody waits for leaves no
// zombie behind.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/wait.h"
#include "platform/core/windows_types.h"

constexpr DWORD STILL_ACTIVE = 259;

// STILL_ACTIVE while the program runs; its exit status once it has ended,
// or 3 when a signal ended it, as an abort ends a Windows program.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);

namespace kq {

// One started program, reaped by the first wait that sees it end.
class ProcessObject : public WaitableObject {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  // A program still running is left to a thread of its own, so that its end
  // is collected and leaves no zombie.
  ~ProcessObject() override;

  DWORD Wait(DWORD milliseconds) override;

  pid_t pid() const { return pid_; }
  // Nullopt while the program runs.
  std::optional<DWORD> ExitCode();

  // The machine's record of the program, when CreateProcessA started it.
  void set_record(const std::string& record) { record_ = record; }
  const std::string& record() const { return record_; }

 private:
  bool ReapBlocking();
  bool TryReap();
  void Ended(int status);

  const pid_t pid_;
  std::string record_;
  std::timed_mutex reaping_;
  bool ended_ = false;  // guarded by reaping_
  DWORD exit_code_ = 0;
};

// Starts `arguments[0]`, searched in PATH when it holds no "/", with the
// whole list as its arguments, as a new program would start on Windows:
// standard input from the null device, standard output and error shared
// with this process, no other inherited descriptor, every signal at its
// default. `directory`, when not null, is its working folder.
//
// ERROR_SUCCESS, and a process handle in `*process` when `process` is not
// null; otherwise a Windows error code: ERROR_FILE_NOT_FOUND for a program
// that does not exist.
//
// `environment`, when not null, replaces this process's environment.
DWORD StartProcess(const std::vector<std::string>& arguments, const char* directory,
                   HANDLE* process, const std::vector<std::string>* environment = nullptr);

}  // namespace kq
