// How the host's file modes stand for Windows attributes.
#pragma once

#include <sys/stat.h>

#include <string_view>

#include "platform/core/windows_types.h"
#include "platform/files/windows_path.h"

namespace kq {

// DIRECTORY or ARCHIVE, with READONLY where the owner's write bit is off.
DWORD AttributesOfMode(mode_t mode);

// Maps a path that must exist and reads its status; false with the last
// error set.
bool StatExistingWindowsPath(std::string_view path, MappedPath* mapped, struct stat* status);

}  // namespace kq
