#include "platform/modules/module_file_name.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
  if (module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof(path))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!file_name || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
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
