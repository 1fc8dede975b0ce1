#include "install/common/folders.h"

#include <cstring>

#include "install/common/bounded_path.h"
#include "platform/core/last_error.h"
#include "platform/files/file_system.h"

namespace kq_install {

int FolderExists(const char* path) {
  const size_t length = std::strlen(path);
  const bool ends_with_backslash = length > 0 && path[length - 1] == '\\';
  PathBuffer pattern;
  if (!FormatBounded(pattern, sizeof pattern, "%s%s", path,
                     ends_with_backslash ? "*.*" : "\\*.*")) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

int MakeDirectoryPath(const char* requested) {
  if (std::strlen(requested) >= kPathCapacity) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  // Without a trailing backslash, the last backslash separates the parent.
  PathBuffer path;
  std::strcpy(path, requested);
  CutTrailingSlash(path);
  if (FolderExists(path) || CreateDirectoryA(path, nullptr)) return 1;
  const DWORD error = GetLastError();
  // ERROR_ALREADY_EXISTS comes for a file of the name too.
  if (error == ERROR_ALREADY_EXISTS) return FolderExists(path);
  if (error != ERROR_PATH_NOT_FOUND) return 0;
  PathBuffer parent;
  std::strcpy(parent, path);
  char* last_backslash = std::strrchr(parent, '\\');
  if (!last_backslash || last_backslash == parent) return 0;
  *last_backslash = '\0';
  return MakeDirectoryPath(parent) && CreateDirectoryA(path, nullptr) ? 1 : 0;
}

}  // namespace kq_install
