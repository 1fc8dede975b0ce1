// The library's start and stop around one conversion: the named mutexes that
// serialise conversions among the product's processes.
#pragma once

#include "platform/core/windows_types.h"

// Creates "KVBC_COM_INIT", "KVBC_PPT_SINGLE" and "KVBC_SC_MUTEX" (none of them
// owned), then the codec module manager, the graphics module and the
// library's module manager, both of which hold it, with the program's folder
// as resource folder and the page and render modules. A manager that cannot
// be made stays null. 1, or 0 when a mutex cannot be created: those made
// before it are closed again and nothing else is created.
int StartLibrary();

// Destroys the codec module manager and the module manager, then closes
// the mutexes that exist, "KVBC_SC_MUTEX" first. The graphics module stays
// until the process ends. Always 1.
int StopLibrary();

// "KVBC_SC_MUTEX", held for the whole route of one file; null when the
// library is not started.
HANDLE ConversionMutex();

// "KVBC_PPT_SINGLE", held for the whole PowerPoint route, inside
// "KVBC_SC_MUTEX"; null when the library is not started.
HANDLE PowerPointMutex();
