// GetVersion and GetVersionExA, answering from the `windows-version` setting.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/windows_types.h"

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};

static_assert(sizeof(OSVERSIONINFOA) == 148, "callers pass this size");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "callers pass this size");

// Major version in the low byte, minor in the next, build in the high word.
DWORD GetVersion();

// Fills an OSVERSIONINFOA, or an OSVERSIONINFOEXA passed through this
// pointer, chosen by dwOSVersionInfoSize; another size, or the extended
// one while the `extended-version-info` setting is 0, fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

namespace kq {

inline constexpr std::string_view kWindowsVersionSetting = "windows-version";

struct WindowsVersion {
  DWORD major;
  DWORD minor;
  DWORD build;
};

// "MAJOR.MINOR.BUILD" with major and minor up to 255 and build up to 32767,
// the ranges that GetVersion's packed answer holds.
std::optional<WindowsVersion> ParseWindowsVersion(std::string_view value);

}  // namespace kq
