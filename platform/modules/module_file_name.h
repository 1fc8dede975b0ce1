// The path of the running program, as Windows reports a module's file name.
#pragma once

#include "platform/core/windows_types.h"

// Declared as the module loader declares them.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// Only the running program (a null module) is known: its path, in the ANSI
// code page and in Windows form for a program on a drive, is copied into
// `file_name` with a NUL and its length returned.
// A path that does not fit is cut to size - 1 characters (still terminated)
// and the result is `size`, with ERROR_INSUFFICIENT_BUFFER. Any other module,
// or a path that cannot be read, gives 0 with the reason as last error.
DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);
