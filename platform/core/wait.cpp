/*
 * Resolves a handle to its waitable object and lets that object wait.
 */
#include "platform/core/wait.h"

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<kq::WaitableObject> object = kq::LookupHandleOf<kq::WaitableObject>(handle);
  return object ? object->Wait(milliseconds) : WAIT_FAILED;
}
