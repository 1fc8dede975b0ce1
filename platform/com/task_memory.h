// COM's task memory: blocks that one side allocates and the other frees,
// such as the folder picker's ID lists.
#pragma once

#include <cstddef>

#include "platform/core/windows_types.h"

LPVOID CoTaskMemAlloc(size_t size);
// A null pointer does nothing.
void CoTaskMemFree(LPVOID block);
