// GetShortPathNameA and GetLongPathNameA.
#include <string>

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/files/short_names.h"
#include "platform/files/windows_path.h"
#include "platform/text/ansi_buffer.h"

// Builds the short path part by part, with EnsureShortName supplying each alias. A name with no
// alias yet may get one here, so this query can write to the store.
DWORD GetShortPathNameA(LPCSTR long_path, LPSTR buffer, DWORD size) {
  kq::MappedPath mapped;
  if (!kq::MapExistingWindowsPath(long_path ? long_path : "", &mapped)) return 0;
  // Host paths and drive roots have no parts to alias, so they go back unchanged.
  if (!mapped.drive || mapped.is_drive_root()) {
    return kq::CopyToAnsiBuffer(mapped.windows, buffer, size);
  }
  std::string long_form = std::string(1, mapped.drive) + ":";
  std::string host = kq::DriveHostFolder(mapped.drive);
  std::string short_form = long_form;
  for (const std::string& part : mapped.parts) {
    long_form += "\\" + part;
    // The long path already includes this part while the host path still names its parent:
    // "C:\Temp Files" goes with drives/C. Extending the host path earlier would check the wrong
    // folder.
    const std::string alias = kq::EnsureShortName(long_form, host);
    if (alias.empty()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    short_form += "\\" + alias;
    host += "/" + part;
  }
  return kq::CopyToAnsiBuffer(short_form, buffer, size);
}

DWORD GetLongPathNameA(LPCSTR short_path, LPSTR buffer, DWORD size) {
  kq::MappedPath mapped;
  if (!kq::MapExistingWindowsPath(short_path ? short_path : "", &mapped)) return 0;
  return kq::CopyToAnsiBuffer(mapped.windows, buffer, size);
}
