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

// `path` as the file system reads it, into `normal` (MAX_PATH characters):
// "X:" and "\name" for each part, "/" being read as "\", "." and empty
// parts dropped and ".." taking away the part before it (never the drive);
// "X:\" for a drive's root. False, with `normal` empty, for a path that
// does not start "X:\" or "X:/" or is longer than MAX_PATH allows.
bool NormalFolderPath(const char* path, char* normal);

// NormalFolderPath, then, when the path exists, each part as the file
// system stores it: an 8.3 alias gives way to its long name, and the case
// is the stored one. Two paths that name one folder give one form.
bool LongFolderPath(const char* path, char* resolved);

// The outermost of `path` and its parents whose name is not there (no
// folder and no file of that name), which MakeDirectoryPath(path) would
// make, into `outermost` (MAX_PATH characters) in its normal form (see
// NormalFolderPath); empty when the path is there or is no drive path.
void OutermostMissingFolder(const char* path, char* outermost);

// Whether `path` is `folder` or lies below it, without regard to case.
bool IsSameOrBelow(const char* path, const char* folder);

// Removes `folder` when it is empty, then each parent up to `made` (the
// outermost folder that setup made for it) while they are empty; both are
// compared in their normal form (see NormalFolderPath), so a "..", a "/"
// or a doubled backslash cannot lead the walk past `made`. Without `made`,
// or with one that is a drive's root or not `folder` or above it, or when
// either is no drive path, only the folder itself goes: a folder that was
// there before setup stays. Nothing but empty folders is ever removed.
void RemoveEmptyFolders(const char* folder, const char* made);

}  // namespace kq_install
