// Programs started by this process. A process handle is signalled when the
// program ends: WaitForSingleObject (wait.h) waits for it and CloseHandle
// (handle_table.h) lets go of it. A program that nobody waits for leaves no
// zombie behind.
#pragma once

#include <string>
#include <vector>

#include "platform/core/windows_types.h"

namespace kq {

// Starts `arguments[0]`, searched in PATH when it holds no "/", with the
// whole list as its arguments, as a new program would start on Windows:
// standard input from the null device, standard output and error shared
// with this process, no other inherited descriptor, every signal at its
// default. `directory`, when not null, is its working folder.
//
// ERROR_SUCCESS, and a process handle in `*process` when `process` is not
// null; otherwise a Windows error code: ERROR_FILE_NOT_FOUND for a program
// that does not exist.
DWORD StartProcess(const std::vector<std::string>& arguments, const char* directory,
                   HANDLE* process);

}  // namespace kq
