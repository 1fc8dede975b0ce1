// Folders made level by level, and the test whether one exists.
#pragma once

namespace kq_install {

// 1 when the folder exists afterwards. A path too long to extend is 0
// with ERROR_FILENAME_EXCED_RANGE; a file of that name is no folder.
int MakeDirectoryPath(const char* path);

// 1 when a search inside the folder finds anything (even an empty folder
// holds "." and "..").
int FolderExists(const char* path);

}  // namespace kq_install
