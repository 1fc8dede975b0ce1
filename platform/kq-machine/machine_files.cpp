/*
 * Makes the folders, the shell program and the registry value that a machine starts with, and
 * gives other commands the folder maker and the failure text used here. SeedMachine runs the steps
 * in a fixed order: the drives' host folders come first because the Windows folders lie in them,
 * and system32 must be there before the shell is copied into it. A step that fails sets the
 * message and ends the run, with the earlier results left in place. As each step accepts what
 * already exists, init can be repeated.
 */
#include "platform/kq-machine/machine_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/last_error.h"
#include "platform/files/drives.h"
#include "platform/files/file_system.h"
#include "platform/files/windows_path.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/store_file.h"
#include "platform/processes/entry.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_value_text.h"
#include "platform/shell/special_folders.h"
#include "platform/spooler/driver_environment.h"

namespace kq_machine {
namespace {

constexpr char kShellPath[] = "C:\\WINDOWS\\system32\\cmd.exe";
constexpr char16_t kVersionKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char16_t kProgramFilesValue[] = u"ProgramFilesDir";
constexpr char kProgramFiles[] = "C:\\Program Files";
constexpr char16_t kProgramFilesWide[] = u"C:\\Program Files";

// The command shell's stand-in is built beside kq-machine.
std::string ShellStandIn() {
  const std::string self = kq::OwnImagePath();
  // Everything up to the last slash is kept: "/opt/kq/kq-machine" gives "/opt/kq/kq-cmd". Without
  // a slash, npos + 1 wraps to 0 and the bare name is left.
  return self.substr(0, self.find_last_of('/') + 1) + "kq-cmd";
}

bool SeedProgramFilesValue(std::string* error) {
  std::string path;
  if (!kq::HiveFilePath(kq::Hive::kLocalMachine, &path, error)) return false;
  // The lock is taken before the hive is read and lives until the function returns, so the
  // reading, the check and the writing count as one step for others that take the same lock.
  kq::StoreLock lock(path);
  kq::RegistryHive hive;
  if (!lock.held(error) || !kq::ReadHiveFile(path, &hive, error)) return false;
  // A value that is already there is kept whatever its data, and the hive is then not written.
  if (hive.FindValue(kVersionKey, kProgramFilesValue)) return true;
  hive.CreateKey(kVersionKey);
  hive.SetValue(kVersionKey, kq::RegistryValue{kProgramFilesValue, REG_SZ,
                                               kq::TerminatedData(kProgramFilesWide)});
  return kq::WriteHiveFile(kq::Hive::kLocalMachine, path, hive, error) == kq::HiveWrite::kWritten;
}

// Each environment's driver directory with its version folder "3".
bool SeedSpoolerFolders(std::string* error) {
  for (const std::u16string_view environment : kq::kEnvironments) {
    if (!MakeWindowsFolder(kq::DriverDirectory(environment) + "\\3", error)) return false;
  }
  return true;
}

// The Start menu's programs folders that the settings name.
bool SeedSpecialFolders(std::string* error) {
  const std::shared_ptr<const kq::SettingsFile> settings = kq::CurrentMachineSettings();
  for (const std::string_view key : {kq::kProgramsFolderSetting, kq::kCommonProgramsFolderSetting}) {
    const std::string folder(settings->Value(key));
    // An empty setting names no folder, so there is nothing to make and the loop goes on.
    if (!folder.empty() && !MakeWindowsFolder(folder, error)) return false;
  }
  return true;
}

}  // namespace

std::string WindowsFailure(const std::string& what, const std::string& path) {
  // The error number is whatever the last platform call left, so this must be called right after
  // the failure, before another call can change it.
  return what + " " + path + ": error " + std::to_string(GetLastError());
}

bool MakeWindowsFolder(const std::string& path, std::string* error) {
  kq::MappedPath mapped;
  if (!kq::MapWindowsPath(path, &mapped)) {
    *error = WindowsFailure("bad folder", path);
    return false;
  }
  // For "C:\A\B" the loop creates "C:\A" and then "C:\A\B". A path that is a drive alone has no
  // parts and succeeds without creating anything.
  std::string level = std::string(1, mapped.drive) + ":";
  for (const std::string& part : mapped.parts) {
    level += "\\" + part;
    // A level that exists is expected, since the walk starts at the top each time.
    if (!CreateDirectoryA(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = WindowsFailure("cannot create", level);
      return false;
    }
  }
  return true;
}

bool SeedMachine(std::string* error) {
  for (const kq::Drive& drive : kq::MachineDrives()) {
    const std::string folder = kq::DriveHostFolder(drive.letter);
    if (folder.empty()) {
      *error = "no usable machine root";
      return false;
    }
    // drives/ first, then drives/X.
    for (const std::string& level : {folder.substr(0, folder.size() - 2), folder}) {
      // Dropping the last two characters, the slash and the letter, turns "/m/drives/C" into
      // "/m/drives". mkdir makes one level at a time, so the parent has to come first, and from
      // the second drive on it is already there.
      if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot create " + level;
        return false;
      }
    }
  }
  if (!MakeWindowsFolder(kProgramFiles, error) ||
      !MakeWindowsFolder("C:\\WINDOWS\\system32", error)) {
    return false;
  }
  // TRUE makes CopyFileA fail if the target exists, so a shell that is already in place is not
  // overwritten even if it appears after the check.
  if (GetFileAttributesA(kShellPath) == INVALID_FILE_ATTRIBUTES &&
      !CopyFileA(ShellStandIn().c_str(), kShellPath, TRUE)) {
    *error = WindowsFailure("cannot place " + ShellStandIn() + " as", kShellPath);
    return false;
  }
  char temporary[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof temporary, temporary);
  // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; in both
  // cases the buffer must not be used as a path.
  if (length == 0 || length >= sizeof temporary) {
    *error = "the temporary folder's path is too long";
    return false;
  }
  return MakeWindowsFolder(temporary, error) && SeedSpoolerFolders(error) &&
         SeedSpecialFolders(error) && SeedProgramFilesValue(error);
}

}  // namespace kq_machine
