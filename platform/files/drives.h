// The machine's drives, as the `drives` setting lists them: each letter's
// folder drives/LETTER/ in the machine root holds what the drive holds.
// GetLogicalDriveStringsA, GetDriveTypeA and GetDiskFreeSpaceExA answer
// from the setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/windows_types.h"

constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_CDROM = 5;

// "A:\<NUL>C:\<NUL>...<NUL>" with the length without the last NUL; a
// buffer too small gets nothing and the result is the size needed.
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);

// Of a drive root such as "C:\" (or "C:"): DRIVE_FIXED, DRIVE_CDROM, or
// DRIVE_NO_ROOT_DIR for a letter that is no drive.
UINT GetDriveTypeA(LPCSTR root);

// The setting's figures for the drive of `directory`; a drive listed
// without figures fails with ERROR_NOT_READY, an unlisted one with
// ERROR_PATH_NOT_FOUND.
BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free);

namespace kq {

inline constexpr std::string_view kDrivesSetting = "drives";

struct Drive {
  char letter;  // upper case
  UINT type;
  // In MB; drives listed without figures (a CD-ROM drive) have none.
  std::optional<uint64_t> total_mb;
  std::optional<uint64_t> free_mb;
};

// "C fixed 81920 40960; D fixed 40960 30720; E cdrom": each letter once.
std::optional<std::vector<Drive>> ParseDrives(std::string_view value);
bool IsValidDrives(std::string_view value);

// The machine's drives, in the order listed.
std::vector<Drive> MachineDrives();
std::optional<Drive> FindDrive(char letter);

}  // namespace kq
