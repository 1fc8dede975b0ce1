/*
 * Measures a packed list against the caller's buffer.
 */
#include "platform/spooler/printer_packing.h"

#include "platform/core/windows_errors.h"

namespace kq {

DWORD CheckListBuffer(size_t size, const BYTE* buffer, DWORD buffer_size, DWORD* needed,
                      DWORD* returned) {
  // A size past 32 bits is refused before `*needed`, which could not hold it.
  if (size > 0xFFFFFFFF) return ERROR_NOT_ENOUGH_MEMORY;
  *needed = static_cast<DWORD>(size);
  *returned = 0;
  if (buffer_size < size) return ERROR_INSUFFICIENT_BUFFER;
  if (!buffer && size != 0) return ERROR_INVALID_USER_BUFFER;
  return ERROR_SUCCESS;
}

}  // namespace kq
