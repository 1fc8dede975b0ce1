/*
 * Answers environment lookups from the machine's settings: a variable name becomes a settings key,
 * is checked for shape and existence, and its value goes into the caller's buffer. The two
 * predicates hold the rules for such keys and values.
 */
#include "platform/processes/environment.h"

#include <string>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_table.h"
#include "platform/text/ansi_buffer.h"

namespace kq {

// The size test is strict, so a bare "env." is no key; "env.A B" fails on its blank.
bool IsEnvironmentSettingKey(std::string_view key) {
  return key.size() > kEnvironmentPrefix.size() &&
         key.substr(0, kEnvironmentPrefix.size()) == kEnvironmentPrefix &&
         key.find_first_of("= \t") == std::string_view::npos;
}

bool IsValidEnvironmentValue(std::string_view value) {
  return value.find_first_of("\n\r") == std::string_view::npos &&
         value.find('\0') == std::string_view::npos;
}

}  // namespace kq

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string key = std::string(kq::kEnvironmentPrefix) + name;
  // One snapshot serves both the existence test and the read, so the two cannot disagree.
  const std::shared_ptr<const kq::SettingsFile> settings = kq::CurrentMachineSettings();
  const kq::SettingDefinition* definition = kq::FindSetting(key);
  // A row of its own gives a default; other variables exist only when set.
  const bool has_row = definition && definition->key == key;
  if (!kq::IsEnvironmentSettingKey(key) || (!has_row && !settings->IsSet(key))) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return kq::CopyToAnsiBuffer(settings->Value(key), buffer, size);
}
