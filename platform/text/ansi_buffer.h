// Answers copied into a caller's ANSI buffer with Windows' contract for
// paths and variables: nothing is written past the end of the buffer.
#pragma once

#include <string_view>

#include "platform/core/windows_types.h"

namespace kq {

// When `text` and its NUL fit in `size` characters: copies them and returns
// the length without the NUL. Otherwise writes nothing and returns the size
// needed, NUL included.
DWORD CopyToAnsiBuffer(std::string_view text, LPSTR buffer, DWORD size);

}  // namespace kq
