/*
 * Turns environment names into their one fixed spelling and that into a driver directory.
 */
#include "platform/spooler/driver_environment.h"

#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_table.h"
#include "platform/text/wide_case.h"

namespace kq {

std::u16string_view OwnEnvironment() {
  return CurrentMachineSettings()->Value(kWow64Setting) == "1" ? kX64Environment : kX86Environment;
}

std::optional<std::u16string_view> ResolveEnvironment(const char16_t* name) {
  if (!name) return OwnEnvironment();
  for (const std::u16string_view environment : kEnvironments) {
    // Returns the constant, not the caller's text, so the view outlives `name` and can be compared
    // with ==.
    if (EqualIgnoringCase(environment, name)) return environment;
  }
  return std::nullopt;
}

std::string DriverDirectory(std::u16string_view environment) {
  // The comparison is exact, so pass a resolved name.
  return std::string("C:\\WINDOWS\\system32\\spool\\drivers\\") +
         (environment == kX64Environment ? "x64" : "W32X86");
}

}  // namespace kq
