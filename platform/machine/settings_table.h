// Every key of the machine's settings file, with its default and its check.
// A new setting is one new row in settings_table.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq {

struct SettingDefinition {
  std::string_view key;
  std::string_view default_value;
  // What a valid value looks like, for messages that refuse one.
  std::string_view expected;
  bool (*is_valid)(std::string_view value);
};

// The rows in the order in which they are listed and written.
const SettingDefinition* SettingDefinitions();
size_t SettingDefinitionCount();

// Null for a key that is not in the table.
const SettingDefinition* FindSetting(std::string_view key);

// Refuses a key that is not in the table, listing those that are.
std::string UnknownSettingMessage(std::string_view key);

inline constexpr std::string_view kScreenDpiSetting = "screen-dpi";
inline constexpr std::string_view kAdministratorSetting = "administrator";
inline constexpr std::string_view kShortNamesSetting = "short-names";
inline constexpr std::string_view kWow64Setting = "wow64";
inline constexpr std::string_view kUserNameSetting = "user-name";
inline constexpr std::string_view kExtendedVersionInfoSetting = "extended-version-info";

}  // namespace kq
