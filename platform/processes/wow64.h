// kernel32's IsWow64Process: whether a 32-bit program runs on a 64-bit
// Windows, as the `wow64` setting says. Reached through the module table.
#pragma once

#include "platform/core/windows_types.h"

BOOL IsWow64Process(HANDLE process, BOOL* wow64);
