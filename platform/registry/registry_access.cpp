/*
 * Decides from the machine's settings whether a key may be reached. The administrator setting
 * matters just for writes to the local machine hive; after it, the denied keys are compared with
 * the path, and a match refuses reads and writes alike. One parser serves both this check and the
 * validity check of the list.
 */
#include "platform/registry/registry_access.h"

#include <optional>
#include <string>

#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_list.h"
#include "platform/machine/settings_table.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

struct DeniedKey {
  Hive hive;
  std::u16string path;
};

// "HIVE" or "HIVE\path", such as HKCU\Software\Maker\Product.
std::optional<DeniedKey> ParseDeniedKey(std::string_view item) {
  const size_t separator = item.find('\\');
  // Without a backslash the separator is npos, and substr then takes the whole item as the hive
  // name.
  const std::optional<Hive> hive = ParseHiveName(item.substr(0, separator));
  if (!hive) return std::nullopt;
  if (separator == std::string_view::npos) return DeniedKey{*hive, u""};
  std::optional<std::u16string> path = WideFromUtf8(item.substr(separator + 1));
  if (!path || !IsValidKeyPath(*path)) return std::nullopt;
  return DeniedKey{*hive, std::move(*path)};
}

// The key itself or a key below it.
bool IsAtOrBelow(std::u16string_view path, std::u16string_view top) {
  // An entry that names a hive alone has an empty path and so covers every key in it.
  if (top.empty()) return true;
  if (path.size() < top.size() || !EqualIgnoringCase(path.substr(0, top.size()), top)) {
    return false;
  }
  // The backslash keeps a match to whole names: "Software\Maker" covers "Software\Maker\Product"
  // but not "Software\Maker2", where the character at index 14 is "2".
  return path.size() == top.size() || path[top.size()] == u'\\';
}

}  // namespace

bool IsValidRegistryDeniedKeys(std::string_view value) {
  for (std::string_view item : SplitSettingList(value)) {
    if (!ParseDeniedKey(item)) return false;
  }
  return true;
}

LSTATUS CheckRegistryAccess(Hive hive, std::u16string_view path, bool write) {
  const std::shared_ptr<const SettingsFile> settings = CurrentMachineSettings();
  if (write && hive == Hive::kLocalMachine && settings->Value(kAdministratorSetting) == "0") {
    return ERROR_ACCESS_DENIED;
  }
  for (std::string_view item : SplitSettingList(settings->Value(kRegistryDeniedKeysSetting))) {
    const std::optional<DeniedKey> denied = ParseDeniedKey(item);
    if (denied && denied->hive == hive && IsAtOrBelow(path, denied->path)) {
      return ERROR_ACCESS_DENIED;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace kq
