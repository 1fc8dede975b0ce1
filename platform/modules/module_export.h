// One export of a module built into this platform: its name and entry.
#pragma once

#include "platform/modules/module_table.h"

namespace kq {

struct ModuleExport {
  const char* name;
  FARPROC entry;
};

// Through void (*)(), the type that stands for any function.
template <typename Function>
FARPROC AsExport(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace kq
