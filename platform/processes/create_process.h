// CreateProcessA and the calls on what it starts: machine programs are host
// programs started by Windows command lines, each with a record in the
// machine root (process_records.h) and its start in the transcript.
#pragma once

#include <string>

#include "platform/core/show_window.h"
#include "platform/core/windows_types.h"
#include "platform/processes/process_records.h"

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// With a null application name the program is the command line's first
// token, as Windows finds it: a quoted token is the program; an unquoted
// one is tried at each blank ("C:\Program Files\x.exe" tries
// "C:\Program.exe" first), with ".exe" added to a name without extension.
// The program starts in `current_directory` or this process's Windows
// folder, with its arguments split from the line, and inherits no handle.
// ERROR_BAD_EXE_FORMAT for a file that is no host program. CREATE_SUSPENDED
// holds it until ResumeThread; STARTUPINFO's show state is recorded.
BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line,
                    LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles,
                    DWORD creation_flags, LPVOID environment, LPCSTR current_directory,
                    LPSTARTUPINFOA startup_info, LPPROCESS_INFORMATION process_information);

// The suspend count before the call (1 for a suspended program, else 0);
// (DWORD)-1 with ERROR_INVALID_HANDLE for a handle that is no thread of a
// started program.
DWORD ResumeThread(HANDLE thread);

// This process, as a pseudo handle that needs no closing.
HANDLE GetCurrentProcess();

// Recorded for this process or one it started. The machine is modelled as
// one processor: an IDLE program resumed by a HIGH creator runs only once
// the creator has ended.
BOOL SetPriorityClass(HANDLE process, DWORD priority_class);

namespace kq {

// The name of this process's record, when it has one (entry.h).
std::string OwnProcessRecord();
void SetOwnProcessRecord(const std::string& name, DWORD priority);

}  // namespace kq
