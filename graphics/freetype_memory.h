// FreeType's memory goes through the library's memory manager: the record
// FreeType allocates with, and the FreeType library made over it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

// A new memory record whose entries call MemAlloc, MemFree and MemReallocEx;
// null when the record itself cannot be allocated. Our own function: the
// installed FreeType neither exports nor calls a replaceable one.
FT_Memory FT_New_Memory();
void FreeFreeTypeMemory(FT_Memory memory);

// A FreeType library over `memory` (null gives null), with the default
// modules and properties; null when FreeType cannot make it. The record
// outlives the library: free it only after FT_Done_Library.
FT_Library NewFreeTypeLibrary(FT_Memory memory);
