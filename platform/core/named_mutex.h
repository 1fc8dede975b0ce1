// Mutexes, named ones shared between processes through lock files in the
// machine root ("mutexes/"). Names are case-sensitive, as on Windows; a null
// or empty name makes a mutex of this process alone.
//
// CreateMutexA/W report ERROR_ALREADY_EXISTS while any process (this one
// included) has the name open, and clear the last error for a fresh mutex.
// Ownership belongs to a thread and counts recursive waits; ReleaseMutex
// must be called as often. An owner whose thread or process ends without
// releasing leaves the mutex abandoned: the next wait gets it with
// WAIT_ABANDONED. WaitForSingleObject (wait.h) waits until the mutex is free
// and takes it; CloseHandle (handle_table.h) closes a mutex handle.
#pragma once

#include "platform/core/handle_table.h"
#include "platform/core/wait.h"
#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

// `initial_owner` takes ownership only when the mutex is new.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name);
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCWSTR name);

// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);
