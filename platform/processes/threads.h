// The runtime library's _beginthreadex: a thread whose handle can be waited
// for (it is signalled when the thread ends) and closed.
#pragma once

#include <cstdint>

#include "platform/core/windows_types.h"

using ThreadStart = unsigned (*)(void* argument);

// The thread's handle, or 0 when no thread could be started. The security
// attributes, stack size and flags are accepted and not used; the thread's
// id is stored when `thread_id` is not null.
uintptr_t _beginthreadex(void* security, unsigned stack_size, ThreadStart start, void* argument,
                         unsigned flags, unsigned* thread_id);
