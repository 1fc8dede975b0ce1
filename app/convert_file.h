// The per-file core of a conversion: tells the printer driver where the PDF
// goes, serialises conversions through "KVBC_SC_MUTEX" and runs the route of
// the source's file type.
#pragma once

#include <cstddef>

#include "platform/core/windows_types.h"

// The conversion's path buffers, terminator included: a path has at most
// kPathBufferLength - 1 characters (bytes for ANSI paths).
constexpr size_t kPathBufferLength = 260;

// Converts both paths from the ANSI code page; a path that does not convert
// into kPathBufferLength characters gives kBadInput with nothing written.
int ConvertFileA(LPCSTR source, LPCSTR destination, int embed_fonts);

// Writes "FontEmbed", then waits for "KVBC_SC_MUTEX" (kMutexWaitFailed when
// that fails) and, holding it: refuses an empty or too long path or a source
// without a known extension (kBadInput); writes "DestName" and "Folder";
// runs the route; clears both values. The route's result.
int ConvertFileW(LPCWSTR source, LPCWSTR destination, int embed_fonts);
