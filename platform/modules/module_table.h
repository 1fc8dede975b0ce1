// Modules: LoadLibraryW, LoadLibraryA, GetProcAddress and FreeLibrary over
// the modules built into this platform. "winspool.drv" exports
// GetDefaultPrinterA/W, SetDefaultPrinterA/W and XcvDataW; "crypt32.dll" the
// calls of crypt32.h; "gdiplus.dll" those of gdiplus.h; "kernel32.dll"
// IsWow64Process; "NetApi32.dll" NetUserGetInfo and NetApiBufferFree;
// "comctl32.dll" _TrackMouseEvent; "Msimg32.dll" AlphaBlend. Module names compare without regard to
// case; a name without an extension means ".dll", as on Windows. A path that
// names a file on a drive loads that file as a host shared object
// (ERROR_BAD_EXE_FORMAT when it is none).
//
// The `hidden-modules` setting lists what a test wants missing: a module
// ("winspool.drv") or one export of it ("winspool.drv!SetDefaultPrinterW"),
// separated by ";".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"
#include "platform/machine/setting_forms.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// As on Windows, an export is handed out untyped; the caller casts it to the
// function's own type.
using FARPROC = intptr_t (*)();

// The same module handle for every load of one module, counted: the module
// stays loaded until FreeLibrary has been called as often.
HMODULE LoadLibraryW(LPCWSTR file_name);
// The same with a name in the ANSI code page, UTF-8.
HMODULE LoadLibraryA(LPCSTR file_name);

// An export by name; ERROR_PROC_NOT_FOUND when the module has none.
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);

BOOL FreeLibrary(HMODULE module);

namespace kq {

// An export as the caller's function type, through void (*)(), the type
// that stands for any function; null stays null.
template <typename Function>
Function ExportAs(FARPROC entry) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
}

}  // namespace kq
