// Folders made level by level, the test whether one exists, and the removal
// of the folders that setup made.
#pragma once

namespace kq_install {

// 1 when the folder exists afterwards. A path too long to extend is 0
// with ERROR_FILENAME_EXCED_RANGE; a file of that name is no folder.
int MakeDirectoryPath(const char* path);

// 1 when a search inside the folder finds anything (even an empty folder
// holds "." and "..").
int FolderExists(const char* path);

// The outermost of `path` and its parents that does not exist, which
// MakeDirectoryPath(path) would make, into `outermost` (MAX_PATH
// characters); empty when the path exists.
void OutermostMissingFolder(const char* path, char* outermost);

// Whether `path` is `folder` or lies below it, without regard to case.
bool IsSameOrBelow(const char* path, const char* folder);

// Removes `folder` when it is empty, then each parent up to `made` (the
// outermost folder that setup made for it) while they are empty. Without
// `made`, or with one that is a drive's root or not above `folder`, only
// the folder itself goes: a folder that was there before setup stays.
void RemoveEmptyFolders(const char* folder, const char* made);

}  // namespace kq_install
