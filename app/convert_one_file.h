// One conversion from start to end: library start, printer hand-over, the
// route, restoring the printer, library stop.
#pragma once

#include "platform/core/windows_types.h"

// The route's result. A path of kPathBufferLength bytes or more is refused
// with kBadInput before anything runs: it is never cut.
int ConvertOneFile(LPCSTR source, LPCSTR destination);
