/*
 * Decides whether a spooler call may run, and reports refusals through the last error.
 */
#include "platform/spooler/spooler_call.h"

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_table.h"
#include "platform/spooler/spooler_faults.h"

namespace kq {

BOOL FailSpoolerCall(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Any value but "0" means administrator.
bool IsAdministrator() { return CurrentMachineSettings()->Value(kAdministratorSetting) != "0"; }

DWORD BeginSpoolerCall(std::string_view function, bool changes) {
  // Asked first, so a counted failure is used up even by a non-administrator.
  if (const DWORD injected = InjectedSpoolerFailure(function)) return injected;
  return changes && !IsAdministrator() ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace kq
