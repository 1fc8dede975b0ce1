// The Start menu's programs folders and the links in them.
#pragma once

namespace kq_install {

// The special folder's path with a trailing backslash cut; false when the
// shell cannot name it.
bool ProgramsFolderPath(int csidl, char* path);

// "<special folder>\<relative path>" into `path` (MAX_PATH characters);
// false when the folder has no path or the whole does not fit.
bool SpecialFolderFilePath(int csidl, const char* relative_path, char* path);

// Deletes "<special folder>\<relative path>", read-only or not; nothing
// when the folder has no path. Failures are ignored.
void DeleteSpecialFolderFile(int csidl, const char* relative_path);

// Removes "<special folder>\Kovra Quillet" when it is empty.
void RemoveStartMenuFolder(int csidl);

// Deletes the uninstall link of both programs folders, then the product's
// folders in them when empty.
void RemoveOldShortcuts();

// Saves a link to `target` at `link_path` through the shell's link object.
void CreateShellLink(const char* link_path, const char* target, const char* description);

}  // namespace kq_install
