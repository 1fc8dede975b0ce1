// The runtime library's wide-character fopen: the UTF-16 path and mode are
// converted to UTF-8, the file system's encoding here, and a path on a
// mapped drive opens its file below the machine root (mapped_fopen.h).
#pragma once

#include <cstdio>

#include "platform/core/windows_types.h"

// Null with errno set when the file cannot be opened. A path or mode that is
// not well-formed UTF-16 (a lone surrogate) fails with EINVAL: opening a
// name with a substituted character could open another file.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
