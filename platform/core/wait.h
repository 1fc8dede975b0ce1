// Waiting on kernel objects: mutexes (named_mutex.h) and processes
// (process.h).
#pragma once

#include "platform/core/handle_table.h"
#include "platform/core/windows_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

namespace kq {

// A kind of object that WaitForSingleObject waits on.
class WaitableObject : public HandleObject {
 public:
  // As WaitForSingleObject, for an open handle of this kind.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

}  // namespace kq

// Waits until the object is signalled or `milliseconds` have passed
// (INFINITE: without time-out): WAIT_OBJECT_0, WAIT_TIMEOUT, or what the
// kind adds (WAIT_ABANDONED for a mutex). WAIT_FAILED, with
// ERROR_INVALID_HANDLE, for a handle that is not an open object of a kind
// that can be waited on.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
