/*
 * Turns the text of the drives setting into a list and answers the Windows drive queries from it.
 * ParseDrives takes the whole text or refuses it for one bad item. MachineDrives parses the
 * current setting on each call and turns a refused one into an empty list, so FindDrive and the
 * Windows calls then see no drives instead of an error. Sizes and free space are the setting's
 * figures, not those of the host's disk.
 */
#include "platform/files/drives.h"

#include <algorithm>
#include <cctype>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/windows_path.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_list.h"
#include "platform/machine/setting_values.h"

namespace kq {
namespace {

// The words of an item, split at blanks.
std::vector<std::string_view> Words(std::string_view text) {
  // A run of blanks separates like a single one, so "C  fixed" gives two words and a blank text
  // gives none.
  std::vector<std::string_view> words;
  size_t start = 0;
  while (true) {
    start = text.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) return words;
    // The last word has no blank after it; min turns the npos of that search into the end of the
    // text.
    const size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end;
  }
}

// Large enough for any disk, small enough that bytes fit in 64 bits.
constexpr uint64_t kMaxMegabytes = uint64_t{1} << 40;

}  // namespace

std::optional<std::vector<Drive>> ParseDrives(std::string_view value) {
  std::vector<Drive> drives;
  for (std::string_view item : SplitSettingList(value)) {
    const std::vector<std::string_view> words = Words(item);
    // Two words are a letter and a type, four add the total and the free figure. One figure alone
    // is refused.
    if (words.size() != 2 && words.size() != 4) return std::nullopt;
    if (words[0].size() != 1 || !std::isalpha(static_cast<unsigned char>(words[0][0]))) {
      return std::nullopt;
    }
    Drive drive{static_cast<char>(std::toupper(static_cast<unsigned char>(words[0][0]))), 0,
                std::nullopt, std::nullopt};
    if (words[1] == "fixed") {
      drive.type = DRIVE_FIXED;
    } else if (words[1] == "cdrom") {
      drive.type = DRIVE_CDROM;
    } else {
      return std::nullopt;
    }
    if (words.size() == 4) {
      drive.total_mb = ParseWholeNumber(words[2], 0, kMaxMegabytes);
      drive.free_mb = ParseWholeNumber(words[3], 0, kMaxMegabytes);
      // Both figures are set or neither is, which GetDiskFreeSpaceExA relies on. Free space may
      // equal the total but not exceed it.
      if (!drive.total_mb || !drive.free_mb || *drive.free_mb > *drive.total_mb) {
        return std::nullopt;
      }
    }
    // Letters are already upper-cased here, so "c" and "C" count as the same drive.
    const bool repeated = std::any_of(drives.begin(), drives.end(), [&](const Drive& other) {
      return other.letter == drive.letter;
    });
    if (repeated) return std::nullopt;
    drives.push_back(drive);
  }
  return drives;
}

bool IsValidDrives(std::string_view value) { return ParseDrives(value).has_value(); }

std::vector<Drive> MachineDrives() {
  return ParseDrives(CurrentMachineSettings()->Value(kDrivesSetting))
      .value_or(std::vector<Drive>{});
}

std::optional<Drive> FindDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Drive& drive : MachineDrives()) {
    if (drive.letter == letter) return drive;
  }
  return std::nullopt;
}

}  // namespace kq

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  // Each root takes four characters with its NUL. Drives C and D make 8, so a buffer of 9 is
  // filled and 8 returned, while a smaller or null one gets 9 as the answer.
  std::string roots;
  for (const kq::Drive& drive : kq::MachineDrives()) {
    roots += drive.letter;
    roots += ":\\";
    roots += '\0';
  }
  // The list ends in an empty string: one more NUL.
  if (!buffer || size < roots.size() + 1) return static_cast<DWORD>(roots.size() + 1);
  std::copy(roots.begin(), roots.end(), buffer);
  buffer[roots.size()] = '\0';
  return static_cast<DWORD>(roots.size());
}

UINT GetDriveTypeA(LPCSTR root) {
  const std::string_view text = root ? root : "";
  const bool is_root =
      (text.size() == 2 || (text.size() == 3 && (text[2] == '\\' || text[2] == '/'))) &&
      text[1] == ':';
  if (!is_root) return DRIVE_NO_ROOT_DIR;
  const std::optional<kq::Drive> drive = kq::FindDrive(text[0]);
  return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free) {
  kq::MappedPath mapped;
  if (!kq::MapWindowsPath(directory ? directory : "", &mapped)) return FALSE;
  const std::optional<kq::Drive> drive = kq::FindDrive(mapped.drive);
  if (!drive) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Testing the total is enough before both figures are read below, since ParseDrives sets them
  // together.
  if (!drive->total_mb) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  constexpr uint64_t kMegabyte = 1 << 20;
  // A listed 40960 MB becomes 40960 * 1048576 = 42949672960 bytes.
  if (free_to_caller) free_to_caller->QuadPart = *drive->free_mb * kMegabyte;
  if (total) total->QuadPart = *drive->total_mb * kMegabyte;
  if (total_free) total_free->QuadPart = *drive->free_mb * kMegabyte;
  return TRUE;
}
