/*
 * Keeps the fixed table of settings this machine knows, with a check for the text of each one's
 * value. Callers walk the table or look up one row by key, and can build an error that lists the
 * known keys from the same rows. Most checks here just run the setting's own parser and ask
 * whether it succeeded, so what counts as valid is decided in the parser.
 */
#include "platform/settings_table.h"

#include "platform/code_page.h"
#include "platform/gdiplus.h"
#include "platform/module_table.h"
#include "platform/registry.h"
#include "platform/setting_values.h"
#include "platform/tick_count.h"
#include "platform/windows_version.h"

namespace kq {
namespace {

bool IsValidScreenDpi(std::string_view value) {
  // The limits are repeated in the table's wording for this setting, so change both together.
  return ParseWholeNumber(value, 1, 10000).has_value();
}

// Compares the exact text, so "01" and "true" are refused.
bool IsValidAdministrator(std::string_view value) { return value == "0" || value == "1"; }

bool IsValidWindowsVersion(std::string_view value) {
  return ParseWindowsVersion(value).has_value();
}

bool IsValidAnsiCodePage(std::string_view value) { return ParseAnsiCodePage(value).has_value(); }

bool IsValidTickCount(std::string_view value) {
  return ParseTickCountSetting(value).has_value();
}

// A row pairs a key with a value, the wording of what it accepts and its check. Row order is also
// the order of the keys in UnknownSettingMessage.
const SettingDefinition kDefinitions[] = {
    {kScreenDpiSetting, "96", "a whole number of dots per inch from 1 to 10000",
     IsValidScreenDpi},
    {kWindowsVersionSetting, "6.1.7601",
     "MAJOR.MINOR.BUILD such as 6.1.7601 (major and minor up to 255, build up to 32767)",
     IsValidWindowsVersion},
    {kAnsiCodePageSetting, "65001", "one of 65001, 1252, 932, 936, 949, 950",
     IsValidAnsiCodePage},
    {kAdministratorSetting, "1", "1 (the user is an administrator) or 0", IsValidAdministrator},
    {kTickCountSetting, "real",
     "'real' (the system clock), START (a clock that stands) or START+STEP (START first, then "
     "STEP milliseconds more on each call), numbers up to 4294967295",
     IsValidTickCount},
    {kRegistryDeniedKeysSetting, "",
     "registry keys that refuse every access, separated by ';', each HKCU or HKLM alone or "
     "followed by \\ and a key path",
     IsValidRegistryDeniedKeys},
    {kHiddenModulesSetting, "",
     "modules or exports that are missing, separated by ';', each MODULE or MODULE!EXPORT such "
     "as winspool.drv!SetDefaultPrinterW",
     IsValidHiddenModules},
    {kGdiplusFailSetting, "",
     "imaging calls that fail, separated by ';', each EXPORT=STATUS with a status from 1 to 21 "
     "such as GdipBitmapLockBits=3",
     IsValidGdiplusFail},
};

}  // namespace

const SettingDefinition* SettingDefinitions() { return kDefinitions; }
// Counted here, where the array's size is known; a caller holding the pointer from
// SettingDefinitions has no end mark to stop at.
size_t SettingDefinitionCount() { return sizeof kDefinitions / sizeof kDefinitions[0]; }

const SettingDefinition* FindSetting(std::string_view key) {
  for (const SettingDefinition& definition : kDefinitions) {
    // Points into the static table, so the caller must not free it. Keys match in exact case.
    if (definition.key == key) return &definition;
  }
  return nullptr;
}

std::string UnknownSettingMessage(std::string_view key) {
  std::string message = "unknown setting " + QuoteForMessage(key) + "; the settings are";
  for (const SettingDefinition& definition : kDefinitions) {
    // The row's address tells whether it is the first, which takes a space where later ones take a
    // comma.
    message += (&definition == kDefinitions ? " " : ", ");
    message += definition.key;
  }
  return message;
}

}  // namespace kq
