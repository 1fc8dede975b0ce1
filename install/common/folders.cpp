#include "install/common/folders.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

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
  if (!NormalFolderPath(requested, path)) {
    std::strcpy(path, requested);
    CutTrailingSlash(path);
  }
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

bool NormalFolderPath(const char* path, char* normal) {
  normal[0] = '\0';
  if (std::strlen(path) >= kPathCapacity || !std::isalpha(static_cast<unsigned char>(path[0])) ||
      path[1] != ':' || (path[2] != '\\' && path[2] != '/')) {
    return false;
  }
  std::string form(path, 2);
  // Where each part kept so far begins, with its backslash; a part takes
  // two characters at the least.
  size_t starts[kPathCapacity / 2];
  size_t parts = 0;
  const char* at = path + 3;
  for (;;) {
    const size_t length = std::strcspn(at, "\\/");
    const std::string_view part(at, length);
    if (part == "..") {
      if (parts > 0) form.resize(starts[--parts]);
    } else if (!part.empty() && part != ".") {
      starts[parts++] = form.size();
      form += '\\';
      form += part;
    }
    if (at[length] == '\0') break;
    at += length + 1;
  }
  if (parts == 0) form += '\\';
  if (form.size() >= kPathCapacity) return false;
  std::strcpy(normal, form.c_str());
  return true;
}

bool LongFolderPath(const char* path, char* resolved) {
  if (!NormalFolderPath(path, resolved)) return false;
  PathBuffer long_form;
  const DWORD length = GetLongPathNameA(resolved, long_form, sizeof long_form);
  if (length > 0 && length < sizeof long_form) std::strcpy(resolved, long_form);
  return true;
}

void OutermostMissingFolder(const char* path, char* outermost) {
  outermost[0] = '\0';
  PathBuffer folder;
  if (!NormalFolderPath(path, folder)) return;
  // Anything of the name counts as there: a file, or a folder that cannot
  // be listed, is nothing setup makes. Each pass cuts one level, so the
  // walk ends at the drive's root at the latest.
  while (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) {
    std::strcpy(outermost, folder);
    char* last_backslash = std::strrchr(folder, '\\');
    if (!last_backslash || last_backslash == folder + 2) break;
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
  // Both as the file system reads them, so that cutting the last part
  // names the parent and the walk cannot pass `made` through a "..".
  PathBuffer path;
  PathBuffer outermost;
  const bool drive_path = NormalFolderPath(folder, path);
  if (!drive_path) {
    CopyCut(path, sizeof path, folder);
    CutTrailingSlash(path);
  }
  // "C:\x" at the least: a drive's root is never setup's to remove.
  const bool parents_too = drive_path && NormalFolderPath(made, outermost) &&
                           std::strlen(outermost) > 3 && IsSameOrBelow(path, outermost);
  // A folder already gone counts as removed: its parents may still be empty.
  const auto remove = [&path] {
    if (RemoveDirectoryA(path)) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  };
  while (remove() && parents_too && std::strlen(path) > std::strlen(outermost)) {
    *std::strrchr(path, '\\') = '\0';
  }
}

}  // namespace kq_install
