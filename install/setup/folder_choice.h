// The folder page's helpers: the list of fixed drives, the folder picker,
// the drive a row stands for, and the rule a typed folder must meet.
#pragma once

#include <cstddef>

#include "platform/user/window.h"

namespace kq_setup {

// Longest install folder: room is left for "\kvc_wordaddin.dll" in a path
// of MAX_PATH characters.
constexpr size_t kMaxInstallFolderLength = 241;

// Fills the list with one row per fixed drive whose space can be read:
// "C:", total and free space in whole megabytes.
void InitDriveList(HWND list);

// 1 when a folder was chosen; its path is then in `path` (MAX_PATH
// characters).
int BrowseForInstallFolder(HWND owner, char* path);

// Makes `letter` the drive of `folder` (of `size` characters): only the
// letter changes in a text that begins "<letter>:"; any other text
// becomes "<letter>:\".
void PutDriveLetter(char* folder, size_t size, char letter);

// A path "X:\..." on a fixed drive of the machine whose root is there, of
// at most kMaxInstallFolderLength characters, without the characters
// Windows refuses in names.
bool IsAcceptableInstallFolder(const char* folder);

}  // namespace kq_setup
