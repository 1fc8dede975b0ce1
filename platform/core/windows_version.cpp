/*
 * Reports the Windows version that the machine settings name, packed into one number by GetVersion
 * or as a record by GetVersionExA. Both read the settings at each call, and ParseWindowsVersion
 * turns the "major.minor.build" text into numbers.
 */
#include "platform/core/windows_version.h"

#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/settings_table.h"

namespace {

// The version the settings name; 6.1.7601 matches the settings' default.
kq::WindowsVersion MachineVersion() {
  const std::shared_ptr<const kq::SettingsFile> settings = kq::CurrentMachineSettings();
  // The settings file is checked when read, so the value parses.
  return kq::ParseWindowsVersion(settings->Value(kq::kWindowsVersionSetting))
      .value_or(kq::WindowsVersion{6, 1, 7601});
}

}  // namespace

DWORD GetVersion() {
  const kq::WindowsVersion version = MachineVersion();
  // Major in the low byte, minor in the next, build in the high word: 6.1.7601 gives 0x1DB10106.
  // The parser's limits keep the parts from overlapping, and a build of at most 32767 leaves the
  // top bit clear.
  return version.major | (version.minor << 8) | (version.build << 16);
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  // A machine set up as a Windows that lacks the extended record refuses it.
  const bool extended_known =
      kq::CurrentMachineSettings()->Value(kq::kExtendedVersionInfoSetting) == "1";
  if (size != sizeof(OSVERSIONINFOA) && (size != sizeof(OSVERSIONINFOEXA) || !extended_known)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const kq::WindowsVersion version = MachineVersion();
  // This clears the size field too, so it is written back from the copy taken before; fields not
  // set below stay zero.
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = version.major;
  info->dwMinorVersion = version.minor;
  info->dwBuildNumber = version.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (size == sizeof(OSVERSIONINFOEXA)) {
    // The cast is valid only because the caller's size is that of the extended record.
    reinterpret_cast<OSVERSIONINFOEXA*>(info)->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

namespace kq {

std::optional<WindowsVersion> ParseWindowsVersion(std::string_view value) {
  const size_t first_dot = value.find('.');
  if (first_dot == std::string_view::npos) return std::nullopt;
  const size_t second_dot = value.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return std::nullopt;
  const auto major = ParseWholeNumber(value.substr(0, first_dot), 0, 255);
  // In "6.1.7601" the dots are at 1 and 3, so the minor part is the one character from position 2.
  const auto minor =
      ParseWholeNumber(value.substr(first_dot + 1, second_dot - first_dot - 1), 0, 255);
  const auto build = ParseWholeNumber(value.substr(second_dot + 1), 0, 32767);
  if (!major || !minor || !build) return std::nullopt;
  return WindowsVersion{static_cast<DWORD>(*major), static_cast<DWORD>(*minor),
                        static_cast<DWORD>(*build)};
}

}  // namespace kq
