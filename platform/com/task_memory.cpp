/*
 * Serves COM's task memory from the C heap.
 */
#include "platform/com/task_memory.h"

#include <cstdlib>

// malloc(0) may return null, which would look like a failure.
LPVOID CoTaskMemAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
