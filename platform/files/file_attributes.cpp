// GetFileAttributesA and SetFileAttributesA over the host's file modes. The
// read-only bit is checked by the stand-in itself, since tests run as root,
// whom the host lets write anything.
#include "platform/core/last_error.h"
#include "platform/files/file_modes.h"
#include "platform/files/file_system.h"

DWORD GetFileAttributesA(LPCSTR path) {
  kq::MappedPath mapped;
  struct stat status;
  if (!kq::StatExistingWindowsPath(path ? path : "", &mapped, &status)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return kq::AttributesOfMode(status.st_mode);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  kq::MappedPath mapped;
  struct stat status;
  if (!kq::StatExistingWindowsPath(path ? path : "", &mapped, &status)) return FALSE;
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY)
                          ? status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                          : status.st_mode | S_IWUSR;
  if (::chmod(mapped.host.c_str(), mode & 07777) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
