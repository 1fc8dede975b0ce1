// Windows paths mapped onto the machine root: "X:\dir\name" is
// drives/X/dir/name below the root. Names compare as Windows compares them,
// without regard to case, and 8.3 aliases (short_names.h) are accepted for
// any part; the host path that results names each existing part as it is
// stored. "/" counts as "\", and ".." stops at the drive root, so no Windows
// path leaves its drive. A path that starts with "/" is a host path, as the
// converter's dialogs give, and is taken as it stands. A relative path is
// taken from the process's Windows folder, never from the host's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq {

// Windows' MAX_PATH less the terminator.
inline constexpr size_t kMaxWindowsPath = 259;

struct MappedPath {
  char drive = 0;              // upper case; 0 for a host path
  std::string host;            // the host path
  std::string windows;         // the long Windows form "C:\Dir\name"; the host path for a host path
  bool exists = false;         // the whole path names something
  bool parent_exists = false;  // the folder that would hold its last part exists
  // Windows forms of each part below the drive root, as stored where it
  // exists and as given where not.
  std::vector<std::string> parts;

  bool is_drive_root() const { return drive != 0 && parts.empty(); }
};

// False, with the last error set: ERROR_INVALID_PARAMETER (empty),
// ERROR_INVALID_NAME (a part with <>:"|?*), ERROR_FILENAME_EXCED_RANGE
// (more than 259 characters), ERROR_PATH_NOT_FOUND (a drive the machine
// does not have), ERROR_BAD_PATHNAME (a UNC path).
bool MapWindowsPath(std::string_view path, MappedPath* mapped);

// As MapWindowsPath, for a path that must exist: ERROR_FILE_NOT_FOUND when
// its folder exists and ERROR_PATH_NOT_FOUND when not.
bool MapExistingWindowsPath(std::string_view path, MappedPath* mapped);

// The Windows form of the folder that holds a mapped path's last part.
std::string ParentWindowsPath(const MappedPath& mapped);
// Its host form.
std::string ParentHostPath(const MappedPath& mapped);

// The host folder of a drive: drives/X in the machine root; empty when
// there is no usable root.
std::string DriveHostFolder(char drive);

// "C:\" until the process is told otherwise (the entry glue sets the
// folder its creator gave).
std::string CurrentWindowsFolder();
void SetCurrentWindowsFolder(const std::string& folder);

// The Windows form of a host path below a drive folder ("C:\x\y"), or
// empty when the host path lies outside every drive.
std::string WindowsFormOfHostPath(const std::string& host);

// The last part of a Windows or host path.
std::string_view FinalPathPart(std::string_view path);

}  // namespace kq
