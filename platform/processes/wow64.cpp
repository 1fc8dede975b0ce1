/*
 * Answers from the machine's setting alone: the handle is tested for null and otherwise plays no
 * part in the answer.
 */
#include "platform/processes/wow64.h"

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_table.h"

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
  if (!process || !wow64) {
    SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *wow64 = kq::CurrentMachineSettings()->Value(kq::kWow64Setting) == "1" ? TRUE : FALSE;
  return TRUE;
}
