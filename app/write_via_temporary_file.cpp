#include "app/write_via_temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/temporary_file.h"

namespace {

// Links in a chain beyond this many form a loop.
constexpr int kMaxLinks = 40;

// The destination's folder with its slash; empty for the current folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path names once its symbolic links are followed: the new file
// is written through a link to its target (which may not exist yet), as it
// is written to a plain destination. False for a loop or an unreadable link.
bool FollowLinks(const std::string& path, std::string* target) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> link(static_cast<size_t>(status.st_size) + 1);
    const ssize_t length = readlink(current.c_str(), link.data(), link.size());
    // A link that changed in between is read as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) return false;
    const std::string next(link.data(), static_cast<size_t>(length));
    current = next[0] == '/' ? next : FolderOf(current) + next;
  }
  return false;
}

// As Windows does with a read-only file, the converter does not replace a
// file without any write permission, nor one its user may not write.
bool IsReadOnly(const std::string& path, const struct stat& status) {
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

bool WriteViaTemporaryFile(const char* destination,
                           const std::function<bool(const char* path)>& write) {
  std::string target;
  if (!FollowLinks(destination, &target)) return false;
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  // Only a file is replaced: never a folder, a device or a pipe.
  if (exists && (!S_ISREG(existing.st_mode) || IsReadOnly(target, existing))) return false;

  TemporaryFile temporary(FolderOf(target));
  if (temporary.path().empty() || !write(temporary.path().c_str())) return false;
  // The new content keeps the permissions of the file it replaces.
  if (exists && chmod(temporary.path().c_str(), existing.st_mode & 07777) != 0) return false;
  return temporary.RenameTo(target);
}
