#include "install/common/folders.h"

#include <cctype>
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

void OutermostMissingFolder(const char* path, char* outermost) {
  outermost[0] = '\0';
  PathBuffer folder;
  CopyCut(folder, sizeof folder, path);
  CutTrailingSlash(folder);
  // Each pass cuts one level, so the walk ends at the drive at the latest.
  while (folder[0] != '\0' && !FolderExists(folder)) {
    std::strcpy(outermost, folder);
    char* last_backslash = std::strrchr(folder, '\\');
    if (!last_backslash || last_backslash == folder) break;
    *last_backslash = '\0';
  }
}

bool IsSameOrBelow(const char* path, const char* folder) {
  const size_t length = std::strlen(folder);
  if (length == 0 || std::strlen(path) < length) return false;
  for (size_t index = 0; index < length; ++index) {
    if (std::tolower(static_cast<unsigned char>(path[index])) !=
        std::tolower(static_cast<unsigned char>(folder[index]))) {
      return false;
    }
  }
  return path[length] == '\0' || path[length] == '\\';
}

void RemoveEmptyFolders(const char* folder, const char* made) {
  PathBuffer path;
  CopyCut(path, sizeof path, folder);
  CutTrailingSlash(path);
  // "C:\x" at the least: a drive's root is never setup's to remove.
  const char* below_root = std::strchr(made, '\\');
  const bool parents_too = below_root && below_root[1] != '\0' && IsSameOrBelow(path, made);
  const size_t outermost = std::strlen(made);
  // A folder already gone counts as removed: its parents may still be empty.
  const auto remove = [&path] {
    if (RemoveDirectoryA(path)) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  };
  while (remove() && parents_too && std::strlen(path) > outermost) {
    char* last_backslash = std::strrchr(path, '\\');
    if (!last_backslash) return;
    *last_backslash = '\0';
  }
}

}  // namespace kq_install
