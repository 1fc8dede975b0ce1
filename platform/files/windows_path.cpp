/*
 * Translates Windows paths into host paths below the machine root, and host paths back.
 * MapWindowsPath first works on text alone: it makes the path absolute, resolves dots and checks
 * characters and length. It then walks the host folders part by part, looking for each stored name
 * without regard to case and after that for an alias. Once a part is missing, the rest is kept as
 * given, so a file about to be created can be mapped too. The current folder is shared by the
 * process's threads and is read and replaced under folder_mutex.
 */
#include "platform/files/windows_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/files/drives.h"
#include "platform/files/short_names.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/store_file.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace kq {
namespace {

constexpr std::string_view kDrivesFolder = "drives";

std::mutex folder_mutex;
std::string current_folder = "C:\\";

bool IsDriveLetterPrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

bool HasBadCharacter(std::string_view part) {
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The entry of `folder` named `wanted` without regard to case; an exact
// name wins over one that differs in case.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder,
                                                 const std::string& wanted) {
  struct stat status;
  // The exact name needs no scan of the folder. lstat does not follow links, so a link whose
  // target is gone still counts as an entry.
  if (::lstat((folder + "/" + wanted).c_str(), &status) == 0) return wanted;
  const std::optional<std::u16string> wide_wanted = WideFromUtf8(wanted);
  if (!wide_wanted) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return std::nullopt;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::optional<std::u16string> wide_name = WideFromUtf8(name);
    // Stored names that do not convert from UTF-8 cannot match. If several names differ only in
    // case, the first one the folder listing yields is taken.
    if (wide_name && EqualIgnoringCase(*wide_name, *wide_wanted)) return std::string(name);
  }
  return std::nullopt;
}

bool IsFolder(const std::string& host) {
  struct stat status;
  return ::stat(host.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// A path that ends in a separator gives an empty part.
std::string_view FinalPathPart(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string DriveHostFolder(char drive) {
  std::string path;
  std::string error;
  if (!MachineStorePath(kDrivesFolder, &path, &error)) return "";
  return path + "/" + static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
}

std::string CurrentWindowsFolder() {
  std::lock_guard<std::mutex> lock(folder_mutex);
  return current_folder;
}

void SetCurrentWindowsFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(folder_mutex);
  current_folder = folder;
}

std::string WindowsFormOfHostPath(const std::string& host) {
  // Only compared with: a root that does not exist yet is not made.
  std::string root;
  std::string error;
  if (!LocateMachineRoot(&root, &error)) return "";
  const std::string drives = MachineRootEntry(root, kDrivesFolder) + "/";
  // The prefix ends in "/", so a sibling folder whose name merely begins with "drives" does not
  // match, and at least one character must follow for the drive letter.
  if (host.compare(0, drives.size(), drives) != 0 || host.size() < drives.size() + 1) return "";
  const char letter = host[drives.size()];
  // The drive's folder name must be one character long: "drives/C/x" passes, "drives/CD/x" does
  // not.
  if (host.size() > drives.size() + 1 && host[drives.size() + 1] != '/') return "";
  std::string windows = std::string(1, letter) + ":\\";
  // Skips the letter and its slash, so "drives/C/x/y" leaves "x/y". For a bare "drives/C" that
  // position is one past the end, where substr would throw; the minimum gives an empty rest
  // instead.
  std::string rest = host.substr(std::min(host.size(), drives.size() + 2));
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  return windows + rest;
}

bool MapWindowsPath(std::string_view path, MappedPath* mapped) {
  *mapped = MappedPath{};
  if (path.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A host path keeps drive 0 and no parts, and succeeds even if nothing exists there. For "/x"
  // the parent is "/", since cutting at the slash would leave nothing.
  if (path.front() == '/') {
    mapped->host = std::string(path);
    mapped->windows = mapped->host;
    struct stat status;
    mapped->exists = ::stat(mapped->host.c_str(), &status) == 0;
    const size_t slash = mapped->host.find_last_of('/');
    mapped->parent_exists = IsFolder(slash == 0 ? "/" : mapped->host.substr(0, slash));
    return true;
  }

  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.compare(0, 2, "\\\\") == 0) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  if (!IsDriveLetterPrefix(text)) {
    const std::string folder = CurrentWindowsFolder();
    // "\x" is x on the current drive; "x" is x in the current folder.
    text = text.front() == '\\' ? folder.substr(0, 2) + text : folder + "\\" + text;
  }
  mapped->drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));

  std::vector<std::string> given;
  size_t start = 2;
  // Dots are resolved on the text before the disk is consulted: "C:\a\..\b" becomes just "b",
  // whether or not "a" exists. The empty part before the first backslash is skipped like doubled
  // separators.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\\', start), text.size());
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!given.empty()) given.pop_back();
      continue;
    }
    if (HasBadCharacter(part)) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    given.push_back(part);
  }
  // Each part brings one separator, but the first one's is already in "X:\", so one is taken off:
  // "C:\a\bc" counts 3 + 2 + 3 - 1 = 7.
  size_t length = 3;  // "X:\"
  for (const std::string& part : given) length += part.size() + 1;
  if (!given.empty()) --length;
  if (length > kMaxWindowsPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!FindDrive(mapped->drive)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }

  std::string host = DriveHostFolder(mapped->drive);
  std::string windows = std::string(1, mapped->drive) + ":";
  // Stays true as long as every part so far exists; after the first miss no later part is looked
  // up.
  bool found = IsFolder(host);
  mapped->parent_exists = found;
  ShortNameStore aliases;
  bool aliases_read = false;
  for (size_t i = 0; i < given.size(); ++i) {
    std::string part = given[i];
    if (found) {
      // The part before may be a file: in "C:\a.txt\b" the lookup of "b" finds no folder, which
      // MapExistingWindowsPath reports as a path not found.
      mapped->parent_exists = IsFolder(host);
      std::optional<std::string> stored =
          mapped->parent_exists ? FindEntryIgnoringCase(host, part) : std::nullopt;
      if (!stored && mapped->parent_exists) {
        // The store is read only when a name is missing from its folder, so ordinary paths cost no
        // read. A damaged store yields no aliases and does not fail the mapping.
        if (!aliases_read) aliases_read = aliases.Load(nullptr);
        // The alias is looked up under the long form built so far, which is why each part is
        // replaced by its stored name before it is appended.
        stored = aliases.LongNameOf(windows, part);
        // The alias may outlive a file that the host removed.
        if (stored && !FindEntryIgnoringCase(host, *stored)) stored.reset();
      }
      found = stored.has_value();
      if (found) part = *stored;
    } else {
      mapped->parent_exists = false;
    }
    host += "/" + part;
    windows += "\\" + part;
    mapped->parts.push_back(part);
  }
  mapped->exists = found;
  mapped->host = host;
  // Without parts the form would be a bare "C:", so the root gets its backslash here.
  mapped->windows = given.empty() ? windows + "\\" : windows;
  return true;
}

bool MapExistingWindowsPath(std::string_view path, MappedPath* mapped) {
  if (!MapWindowsPath(path, mapped)) return false;
  if (mapped->exists) return true;
  SetLastError(mapped->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  return false;
}

// The separator is cut off too, so the parent of "C:\x" is "C:", the form the walk in
// MapWindowsPath also uses for the root folder.
std::string ParentWindowsPath(const MappedPath& mapped) {
  const size_t separator = mapped.windows.find_last_of(mapped.drive ? '\\' : '/');
  return separator == std::string::npos ? mapped.windows : mapped.windows.substr(0, separator);
}

std::string ParentHostPath(const MappedPath& mapped) {
  const size_t separator = mapped.host.find_last_of('/');
  return separator == 0 ? "/" : mapped.host.substr(0, separator);
}

}  // namespace kq
