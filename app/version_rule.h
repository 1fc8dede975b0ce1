// Releases without the new (XML) file formats, which such files would only
// confuse: the route quits instead of printing.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/core/windows_types.h"

// True when `version` is exactly "9.0", "10.0" or "11.0" and the text after
// the source's last dot (one in its first character never counts) equals
// one of `new_formats`, ignoring case.
bool IsNewFormatOnOldRelease(std::u16string_view version, LPCWSTR source,
                             std::initializer_list<std::u16string_view> new_formats);
