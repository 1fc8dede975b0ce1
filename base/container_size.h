// Size arithmetic of the containers: every byte count they allocate must be
// a non-negative 32-bit value. Anything else would hand out a short block, so
// it ends the program instead.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

// Returns `size` (a byte or unit count) as a 32-bit value, or ends the program
// when it is negative or does not fit.
inline int32_t CheckedSize(int64_t size) {
  if (size < 0 || size > INT32_MAX) FatalOutOfMemory("container size outside 32 bits");
  return static_cast<int32_t>(size);
}

// count × unit_size as a checked byte count.
inline int32_t CheckedSize(int64_t count, int64_t unit_size) {
  if (count < 0 || unit_size < 0 || (unit_size != 0 && count > INT32_MAX / unit_size))
    FatalOutOfMemory("container size outside 32 bits");
  return static_cast<int32_t>(count * unit_size);
}
