// Module objects live in plain blocks of the memory manager: built in a
// zero-filled block and value-initialised, so that fields nothing sets (such
// as the callback words of the GIF and BMP modules) start out null, and freed
// without running a destructor.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "base/memory_manager.h"

template <typename Module>
Module* CreateModule() {
  static_assert(std::is_trivially_destructible_v<Module>,
                "a module block is freed without running a destructor");
  void* block = MemAlloc(sizeof(Module));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(Module));
  return new (block) Module();
}

inline void DestroyModule(void* module) { MemFree(module); }
