/*
 * Ties each setting key to its default, its check and the wording used when a value is refused.
 * Fixed keys are rows of one array, while open-ended keys such as env.NAME belong to families in a
 * second array. FindSetting tries the rows first and the families after them, and the caller then
 * runs the check of whatever it returns. Checks are plain function pointers, so the settings file
 * can verify a value without knowing which service defines its form.
 */
#include "platform/machine/settings_table.h"

#include "platform/core/tick_count.h"
#include "platform/core/windows_version.h"
#include "platform/files/drives.h"
#include "platform/machine/setting_forms.h"
#include "platform/machine/setting_values.h"
#include "platform/processes/environment.h"
#include "platform/processes/sleep.h"
#include "platform/registry/registry.h"
#include "platform/text/code_page.h"

namespace kq {
namespace {

bool IsValidScreenDpi(std::string_view value) {
  // ParseWholeNumber takes digits only, so "0", "10001", "96.5" and "+96" all fail, and so does an
  // empty value.
  return ParseWholeNumber(value, 1, 10000).has_value();
}

// Compares the exact text, so "01" or "true" is refused.
bool IsValidAdministrator(std::string_view value) { return value == "0" || value == "1"; }

bool IsValidWindowsVersion(std::string_view value) {
  return ParseWindowsVersion(value).has_value();
}

bool IsValidAnsiCodePage(std::string_view value) { return ParseAnsiCodePage(value).has_value(); }

bool IsValidTickCount(std::string_view value) { return ParseTickCountSetting(value).has_value(); }

bool IsValidFlag(std::string_view value) { return value == "0" || value == "1"; }

// SettingsFile::Parse trims the value first, so a name of blanks alone arrives here empty and is
// refused.
bool IsValidUserName(std::string_view value) { return !value.empty(); }

// SettingsFile::Value returns a default without running its check, and DefaultSettingsText writes
// it to a file that is checked when read. A new row's default must therefore pass the row's own
// check. The row order is also the order in the written file and in the unknown-key message.
const SettingDefinition kDefinitions[] = {
    {kScreenDpiSetting, "96", "a whole number of dots per inch from 1 to 10000", IsValidScreenDpi},
    {kWindowsVersionSetting, "6.1.7601",
     "MAJOR.MINOR.BUILD such as 6.1.7601 (major and minor up to 255, build up to 32767)",
     IsValidWindowsVersion},
    {kAnsiCodePageSetting, "65001", "one of 65001, 1252, 932, 936, 949, 950", IsValidAnsiCodePage},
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
    {kDrivesSetting, "C fixed 81920 40960; D fixed 40960 30720; E cdrom",
     "drives separated by ';', each LETTER fixed|cdrom [TOTAL FREE] in MB, such as "
     "C fixed 81920 40960",
     IsValidDrives},
    {kShortNamesSetting, "1", "1 (names that are not 8.3 get an alias) or 0", IsValidFlag},
    {kWow64Setting, "1", "1 (a 64-bit Windows) or 0", IsValidFlag},
    {kUserNameSetting, "Test User", "the user's name, not empty", IsValidUserName},
    {kExtendedVersionInfoSetting, "1", "1, or 0 (GetVersionExA refuses the extended record)",
     IsValidFlag},
    {kFontFoldersSetting, "",
     "host folders whose fonts are the only installed ones, separated by ';', each starting "
     "with /; empty for the fonts of this machine",
     IsValidFontFolders},
    {kSleepScaleSetting, "1", "a number from 0 to 1 such as 0.25", IsValidSleepScale},
    {kScreenSizeSetting, "1024x768", "WIDTHxHEIGHT in pixels such as 1024x768, each up to 16384",
     IsValidScreenSize},
    {kProgramsFolderSetting,
     "C:\\Users\\Test User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
     kSpecialFolderExpected, IsValidSpecialFolder},
    {kCommonProgramsFolderSetting, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
     kSpecialFolderExpected, IsValidSpecialFolder},
    {"env.COMSPEC", "C:\\WINDOWS\\system32\\cmd.exe", kEnvironmentExpected,
     IsValidEnvironmentValue},
    {"env.TEMP", "C:\\Users\\Test User\\AppData\\Local\\Temp", kEnvironmentExpected,
     IsValidEnvironmentValue},
    {"env.TMP", "C:\\Users\\Test User\\AppData\\Local\\Temp", kEnvironmentExpected,
     IsValidEnvironmentValue},
};

// Families of keys that share a prefix, each key the prefix and a name:
// any environment variable as env.NAME, a spooler call's injected failure as
// fail.FUNCTION.
struct SettingFamily {
  // A lookup of fail.NAME returns this shared definition, whose key is just "fail."; a caller that
  // needs the full key must keep it, as SettingsFile does in its map.
  SettingDefinition definition;  // its key is the prefix
  std::string_view name_shown;   // for the list of settings
  // Receives the whole key, prefix included.
  bool (*is_valid_key)(std::string_view key);
};

// The defaults are empty, so a spooler call that no setting names has no injected failure.
const SettingFamily kFamilies[] = {
    {{kEnvironmentPrefix, "", kEnvironmentExpected, IsValidEnvironmentValue}, "NAME",
     IsEnvironmentSettingKey},
    {{kSpoolerFailurePrefix, "", kSpoolerFailureExpected, IsValidSpoolerFailure}, "FUNCTION",
     IsSpoolerFailureKey},
};

}  // namespace

const SettingDefinition* SettingDefinitions() { return kDefinitions; }
// The division needs the array itself, not a pointer to it, so the count has to be taken in this
// file. Families are not counted.
size_t SettingDefinitionCount() { return sizeof kDefinitions / sizeof kDefinitions[0]; }

const SettingDefinition* FindSetting(std::string_view key) {
  // Exact rows must come before families: env.TEMP has a row with a real default, and the env.
  // family would otherwise answer for it with an empty one. The returned pointers lead into static
  // arrays and stay valid while the program runs.
  for (const SettingDefinition& definition : kDefinitions) {
    if (definition.key == key) return &definition;
  }
  for (const SettingFamily& family : kFamilies) {
    if (family.is_valid_key(key)) return &family.definition;
  }
  return nullptr;
}

std::string UnknownSettingMessage(std::string_view key) {
  std::string message = "unknown setting " + QuoteForMessage(key) + "; the settings are";
  for (const SettingDefinition& definition : kDefinitions) {
    // Comparing addresses picks out the first row, so the list starts with a blank and goes on
    // with commas.
    message += (&definition == kDefinitions ? " " : ", ");
    message += definition.key;
  }
  for (const SettingFamily& family : kFamilies) {
    // Prefix and shown name join into a pattern, "fail." and "FUNCTION" giving "fail.FUNCTION".
    message += ", " + std::string(family.definition.key) + std::string(family.name_shown);
  }
  return message;
}

}  // namespace kq
