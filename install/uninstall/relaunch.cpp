/*
 * Tells whether the program already runs from the temporary folder and, if not, puts a copy there
 * and starts it. ReadProgramPaths comes first: it fills the ProgramPaths that the other two only
 * read. A failed step leaves the Windows error in place and reports the name of the call, so the
 * caller has just to show the text.
 */
#include "install/uninstall/relaunch.h"

#include <strings.h>

#include <cstring>

#include "install/common/error_report.h"
#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/file_system.h"
#include "platform/modules/module_file_name.h"
#include "platform/processes/create_process.h"

namespace kq_install {
namespace {

// A length of 0 failed; one of the whole buffer or more means a cut path
// or an unfilled buffer.
bool FitsPath(DWORD length, const char* tag) {
  if (length > 0 && length < kPathCapacity) return true;
  // A path that is too long is no failure to the system call, which may leave no error, so one is
  // set for the report. A length of 0 keeps the call's own error.
  if (length != 0) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  ReportError(tag, 0);
  return false;
}

// Takes whichever slash comes later: "C:\T/u.exe" becomes "C:\T". A path without either stays
// whole.
void CutAtLastSlash(char* path) {
  char* backslash = std::strrchr(path, '\\');
  char* slash = std::strrchr(path, '/');
  char* last = backslash > slash ? backslash : slash;
  if (last) *last = '\0';
}

// The path's long form into `long_form`; the path as it stands when the
// system cannot give one.
void LongForm(const char* path, char* long_form) {
  const DWORD length = GetLongPathNameA(path, long_form, kPathCapacity);
  if (length == 0 || length >= kPathCapacity) CopyCut(long_form, kPathCapacity, path);
}

bool StartProgram(const char* path) {
  // The capacity counts the closing null, so two more bytes for the quotes hold even the longest
  // path.
  char command[kPathCapacity + 2];
  // Without an application name, CreateProcessA splits the command at blanks; the quotes keep the
  // path in one piece.
  if (!FormatBounded(command, sizeof command, "\"%s\"", path)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // Closing the handles does not end the new process; it only gives up this program's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

bool ReadProgramPaths(ProgramPaths* paths) {
  if (!FitsPath(GetTempPathA(kPathCapacity, paths->temporary_folder), "GetTempPath") ||
      !FitsPath(GetModuleFileNameA(nullptr, paths->own_path, kPathCapacity),
                "GetModuleFileName")) {
    return false;
  }
  CutTrailingSlash(paths->temporary_folder);
  return true;
}

// One folder can be spelled in two ways, as "C:\PROGRA~1" and "C:\Program Files", so both sides
// are expanded before they are compared.
bool RunsFromTemporaryFolder(const ProgramPaths& paths) {
  PathBuffer folder;
  CopyCut(folder, sizeof folder, paths.own_path);
  CutAtLastSlash(folder);
  PathBuffer short_folder;
  const DWORD length = GetShortPathNameA(folder, short_folder, sizeof short_folder);
  if (length == 0 || length >= sizeof short_folder) CopyCut(short_folder, sizeof short_folder, folder);
  PathBuffer own_long;
  PathBuffer temporary_long;
  LongForm(short_folder, own_long);
  LongForm(paths.temporary_folder, temporary_long);
  return strcasecmp(own_long, temporary_long) == 0;
}

bool StartTemporaryCopy(const ProgramPaths& paths) {
  PathBuffer copy;
  // With 0 as its number the call picks a free name and creates an empty file under it, such as
  // "Kov1A.tmp".
  if (!GetTempFileNameA(paths.temporary_folder, "Kov", 0, copy)) {
    ReportError("GetTempFileName", 0);
    return false;
  }
  // The empty file goes, because the copy takes the same name with another ending: "Kov1A.tmp"
  // becomes "Kov1A.exe".
  DeleteFileA(copy);
  const size_t length = std::strlen(copy);
  if (length >= 3) std::memcpy(copy + length - 3, "exe", 3);
  if (!CopyFileA(paths.own_path, copy, FALSE)) {
    // Reported before the delete, which could replace the last error.
    ReportError("CopyFile", 0);
    DeleteFileA(copy);
    return false;
  }
  if (!StartProgram(copy)) {
    ReportError("CreateProcess", 0);
    DeleteFileA(copy);
    return false;
  }
  return true;
}

}  // namespace kq_install
