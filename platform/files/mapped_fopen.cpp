#include "platform/files/mapped_fopen.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files/short_names.h"
#include "platform/files/windows_path.h"

namespace kq {

FILE* OpenMappedFile(const char* path, const char* mode) {
  const bool on_drive = path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (!on_drive) return std::fopen(path, mode);
  MappedPath mapped;
  if (!MapWindowsPath(path, &mapped)) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* file = std::fopen(mapped.host.c_str(), mode);
  // A file this open created gets its alias, as any new name does.
  if (file && !mapped.exists) EnsureShortName(mapped.windows, ParentHostPath(mapped));
  return file;
}

}  // namespace kq
