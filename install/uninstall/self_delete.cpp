#include "install/uninstall/self_delete.h"

#include "install/common/bounded_path.h"
#include "platform/core/handle_table.h"
#include "platform/core/windows_errors.h"
#include "platform/files/file_system.h"
#include "platform/modules/module_file_name.h"
#include "platform/processes/create_process.h"
#include "platform/processes/environment.h"

namespace kq_install {
namespace {

// 0 for a length that fits a path buffer. A length of 0 failed; one of
// the whole buffer or more means a cut path or an unfilled buffer.
DWORD LengthError(DWORD length) {
  if (length > 0 && length < kPathCapacity) return 0;
  const DWORD error = length == 0 ? GetLastError() : 0;
  return error ? error : ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

DWORD SelfDelete() {
  PathBuffer program;
  PathBuffer shell;
  DWORD error = LengthError(GetModuleFileNameA(nullptr, program, kPathCapacity));
  if (!error) error = LengthError(GetEnvironmentVariableA("COMSPEC", shell, kPathCapacity));
  if (!error) error = LengthError(GetShortPathNameA(program, program, kPathCapacity));
  if (error) return error;
  // Both quoted: a blank in either path must not split it.
  char command[2 * kPathCapacity + 16];
  if (!FormatBounded(command, sizeof command, "\"%s\" /c del \"%s\"", shell, program)) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    return GetLastError();
  }
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  SetFileAttributesA(program, FILE_ATTRIBUTE_NORMAL);
  SetPriorityClass(process.hProcess, IDLE_PRIORITY_CLASS);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

}  // namespace kq_install
