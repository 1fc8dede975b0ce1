// DeleteFileA: a folder, a read-only file and a running program's image
// stay, as on Windows.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/files/short_names.h"
#include "platform/files/windows_path.h"
#include "platform/processes/process_records.h"

BOOL DeleteFileA(LPCSTR path) {
  kq::MappedPath mapped;
  if (!kq::MapExistingWindowsPath(path ? path : "", &mapped)) return FALSE;
  struct stat status;
  // lstat looks at a link itself, so a link to a folder does not count as a folder. The write bit
  // is tested here because unlink asks for permission on the folder alone.
  if (::lstat(mapped.host.c_str(), &status) != 0 || S_ISDIR(status.st_mode) ||
      (status.st_mode & S_IWUSR) == 0 || kq::IsImageRunning(mapped.host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(mapped.host.c_str()) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The alias goes only after the unlink has succeeded, so a failed delete keeps it.
  if (mapped.drive) kq::ForgetShortName(mapped.windows);
  return TRUE;
}
