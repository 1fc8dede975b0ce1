// The calling thread's last error code.
#pragma once

#include "platform/core/windows_types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
