// CreateDirectoryA and RemoveDirectoryA; a new folder gets its 8.3 alias.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/files/short_names.h"
#include "platform/files/windows_path.h"

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  kq::MappedPath mapped;
  if (!kq::MapWindowsPath(path ? path : "", &mapped)) return FALSE;
  if (mapped.exists) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (!mapped.parent_exists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (::mkdir(mapped.host.c_str(), 0755) != 0) {
    // Another process can create the name after the mapping found it absent; EEXIST then gives the
    // same error as the check above.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The result is not looked at: the folder exists by now, and the call succeeds with or without
  // an alias.
  if (mapped.drive) kq::EnsureShortName(mapped.windows, kq::ParentHostPath(mapped));
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  kq::MappedPath mapped;
  if (!kq::MapExistingWindowsPath(path ? path : "", &mapped)) return FALSE;
  if (mapped.is_drive_root()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat status;
  // With lstat, a link to a folder is not a folder and gives ERROR_DIRECTORY.
  if (::lstat(mapped.host.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (::rmdir(mapped.host.c_str()) != 0) {
    // POSIX lets rmdir report a folder that still has entries with either of these two codes.
    SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (mapped.drive) kq::ForgetShortName(mapped.windows);
  return TRUE;
}
