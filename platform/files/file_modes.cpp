/*
 * Translates a host file's type and owner write bit into Windows attributes, and maps a path and
 * reads its status in one step for the calls that need both.
 */
#include "platform/files/file_modes.h"

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"

namespace kq {

DWORD AttributesOfMode(mode_t mode) {
  DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if ((mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool StatExistingWindowsPath(std::string_view path, MappedPath* mapped, struct stat* status) {
  if (!MapExistingWindowsPath(path, mapped)) return false;
  // stat follows links, so a link whose target is gone counts as not found.
  if (::stat(mapped->host.c_str(), status) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace kq
