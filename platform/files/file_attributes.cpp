// GetFileAttributesA and SetFileAttributesA over the host's file modes. The
// read-only bit is checked by the stand-in itself, since tests run as root,
// whom the host lets write anything.
#include <sys/stat.h>

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/files/windows_path.h"

DWORD GetFileAttributesA(LPCSTR path) {
  kq::MappedPath mapped;
  struct stat status;
  if (!kq::MapExistingWindowsPath(path ? path : "", &mapped)) return INVALID_FILE_ATTRIBUTES;
  if (::stat(mapped.host.c_str(), &status) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if ((status.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  kq::MappedPath mapped;
  struct stat status;
  if (!kq::MapExistingWindowsPath(path ? path : "", &mapped)) return FALSE;
  if (::stat(mapped.host.c_str(), &status) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY)
                          ? status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                          : status.st_mode | S_IWUSR;
  if (::chmod(mapped.host.c_str(), mode & 07777) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
