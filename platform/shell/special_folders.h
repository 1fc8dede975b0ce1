// The shell's special folders: the Start menu's programs folder of the
// current user (CSIDL_PROGRAMS) and of all users (CSIDL_COMMON_PROGRAMS), as
// the settings `programs-folder` and `common-programs-folder` name them;
// `kq-machine init` makes both.
#pragma once

#include <string_view>

#include "platform/com/com_base.h"
#include "platform/core/windows_types.h"
#include "platform/machine/setting_forms.h"

struct HWND__;
using HWND = HWND__*;

constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Copies the folder's path (at most MAX_PATH characters with the NUL) to
// `path`. E_FAIL when its setting is empty, E_INVALIDARG for another
// folder.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
