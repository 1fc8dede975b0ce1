/*
 * Finds the machine root folder, makes it ready for use and builds the paths of its entries.
 * LocateMachineRoot comes first, since the absolute path it gives is what PrepareMachineRoot and
 * MachineRootEntry work from. Preparing may be repeated: an existing folder and settings file are
 * kept.
 */
#include "platform/machine/machine_root.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/machine/file_io.h"
#include "platform/machine/settings_file.h"

namespace kq {

bool LocateMachineRoot(std::string* root, std::string* error) {
  std::string chosen;
  // A variable that is set but empty counts as not set, and HOME is tried next.
  if (const char* variable = std::getenv(kMachineRootVariable); variable && *variable) {
    chosen = variable;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    chosen = std::string(home) + "/.local/share/kovra-quillet/machine";
  } else {
    *error = std::string("cannot find the machine root: neither ") + kMachineRootVariable +
             " nor HOME is set";
    return false;
  }
  std::error_code failure;
  // Joins a relative path to the current folder, so "m" read in /work gives /work/m; the folder
  // need not exist yet.
  const std::filesystem::path absolute = std::filesystem::absolute(chosen, failure);
  if (failure) {
    *error = "machine root " + chosen + ": " + failure.message();
    return false;
  }
  *root = absolute.string();
  // A relative variable names the root from the folder it was read in:
  // programs started in a drive's folder, which inherit the variable, must
  // find the same root. So the first reading makes it absolute.
  if (!std::filesystem::path(chosen).is_absolute() && std::getenv(kMachineRootVariable)) {
    setenv(kMachineRootVariable, root->c_str(), 1);
  }
  return true;
}

bool PrepareMachineRoot(const std::string& root, std::string* error) {
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(root, failure);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    *error = "machine root " + root + " is not a folder";
    return false;
  }
  // For a root that does not exist yet, the status call above may have left an error here, which
  // is no failure.
  failure.clear();
  std::filesystem::create_directories(root, failure);
  if (failure) {
    *error = "cannot create the machine root " + root + ": " + failure.message();
    return false;
  }
  std::string problem;
  if (!CreateFileIfAbsent(MachineRootEntry(root, kSettingsFileName), DefaultSettingsText(),
                          &problem)) {
    *error = "unusable machine root " + root + ": " + problem;
    return false;
  }
  return true;
}

// Adds a slash only where one is missing: "/m" and "/m/" both give "/m/settings".
std::string MachineRootEntry(const std::string& root, std::string_view name) {
  std::string path = root;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace kq
