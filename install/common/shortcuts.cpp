/*
 * Builds paths below the shell's special folders and deletes the product's links and folders
 * there. DeleteSpecialFolderFile and RemoveStartMenuFolder do nothing when a path cannot be
 * formed, so cleanup goes on with the next folder.
 */
#include "install/common/shortcuts.h"

#include <cstring>

#include "install/common/bounded_path.h"
#include "install/common/product_names.h"
#include "install/common/writable_files.h"
#include "platform/files/file_system.h"
#include "platform/shell/special_folders.h"

namespace kq_install {

bool ProgramsFolderPath(int csidl, char* path) {
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return false;
  CutTrailingSlash(path);
  return path[0] != '\0';
}

bool SpecialFolderFilePath(int csidl, const char* relative_path, char* path) {
  PathBuffer folder;
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
      folder[0] == '\0') {
    return false;
  }
  const size_t length = std::strlen(folder);
  // A drive root such as "C:\" brings its own backslash, while "C:\Menu" needs one added. The
  // empty folder was turned away above, so `length - 1` is a valid index.
  const char* separator = folder[length - 1] == '\\' ? "" : "\\";
  return FormatBounded(path, kPathCapacity, "%s%s%s", folder, separator, relative_path);
}

void DeleteSpecialFolderFile(int csidl, const char* relative_path) {
  PathBuffer path;
  if (SpecialFolderFilePath(csidl, relative_path, path)) DeleteWritable(path);
}

void RemoveStartMenuFolder(int csidl) {
  PathBuffer programs;
  PathBuffer folder;
  if (ProgramsFolderPath(csidl, programs) &&
      FormatBounded(folder, sizeof folder, "%s\\%s", programs, kStartMenuFolder)) {
    RemoveDirectoryA(folder);
  }
}

void RemoveOldShortcuts() {
  DeleteSpecialFolderFile(CSIDL_COMMON_PROGRAMS, kUninstallLink);
  DeleteSpecialFolderFile(CSIDL_PROGRAMS, kUninstallLink);
  // The links go first, since RemoveDirectoryA fails on a folder that still holds anything.
  RemoveStartMenuFolder(CSIDL_COMMON_PROGRAMS);
  RemoveStartMenuFolder(CSIDL_PROGRAMS);
}

}  // namespace kq_install
