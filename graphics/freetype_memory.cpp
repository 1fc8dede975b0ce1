/*
 * Lets FreeType allocate through the library's memory manager. FT_New_Memory fills a record with
 * the three callbacks, and NewFreeTypeLibrary builds a library that keeps using that record for
 * its later blocks.
 */
#include "graphics/freetype_memory.h"

#include FT_MODULE_H

#include "base/memory_manager.h"

namespace {

void* AllocateBlock(FT_Memory, long size) {
  return size > 0 ? MemAlloc(static_cast<size_t>(size)) : nullptr;
}

void FreeBlock(FT_Memory, void* block) { MemFree(block); }

// FreeType passes the current size too; the manager knows it already.
void* ReallocateBlock(FT_Memory, long, long new_size, void* block) {
  return new_size > 0 ? MemReallocEx(block, static_cast<size_t>(new_size), 0) : nullptr;
}

}  // namespace

FT_Memory FT_New_Memory() {
  auto* memory = static_cast<FT_Memory>(MemAlloc(sizeof(FT_MemoryRec_)));
  if (!memory) return nullptr;
  memory->user = nullptr;
  memory->alloc = AllocateBlock;
  memory->free = FreeBlock;
  memory->realloc = ReallocateBlock;
  return memory;
}

void FreeFreeTypeMemory(FT_Memory memory) { MemFree(memory); }

FT_Library NewFreeTypeLibrary(FT_Memory memory) {
  FT_Library library = nullptr;
  if (!memory || FT_New_Library(memory, &library) != 0) return nullptr;
  // FT_New_Library gives a library without modules, which can open no font. Properties belong to
  // modules, so they are set after these are added.
  FT_Add_Default_Modules(library);
  FT_Set_Default_Properties(library);
  return library;
}
