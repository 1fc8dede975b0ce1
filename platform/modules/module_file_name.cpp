/*
 * Reads the running program's path from the proc file system, prefers its Windows form when there
 * is one, and copies it out under the Windows rules for short buffers.
 */
#include "platform/modules/module_file_name.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/windows_path.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
  if (module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  // readlink adds no NUL and cuts silently, so a completely filled buffer may hold only part of
  // the path and counts as a failure.
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof(path))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // A program on a drive knows itself by its Windows path.
  const std::string windows = kq::WindowsFormOfHostPath(std::string(path, length));
  if (!windows.empty()) {
    std::memcpy(path, windows.data(), windows.size());
    length = static_cast<ssize_t>(windows.size());
  }
  if (!file_name || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The NUL needs a byte too: a path of 10 with size 10 is cut to 9 characters and returns 10.
  if (static_cast<DWORD>(length) >= size) {
    std::memcpy(file_name, path, size - 1);
    file_name[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(file_name, path, length);
  file_name[length] = '\0';
  return static_cast<DWORD>(length);
}
