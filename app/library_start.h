// The library's start and stop around one conversion: the named mutexes that
// serialise conversions among the product's processes.
#pragma once

#include "platform/windows_types.h"

// Creates "KVBC_COM_INIT", "KVBC_PPT_SINGLE" and "KVBC_SC_MUTEX" (none of them
// owned). 1, or 0 when one cannot be created: those made before it are
// closed again.
int StartLibrary();

// Closes the mutexes that exist, "KVBC_SC_MUTEX" first. Always 1.
int StopLibrary();

// "KVBC_SC_MUTEX", held for the whole route of one file; null when the
// library is not started.
HANDLE ConversionMutex();
