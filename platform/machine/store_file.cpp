/*
 * Locates, reads and locks the files that processes share under the machine root. A change gets
 * its path from MachineStorePath, holds a StoreLock on it and then reads the text, which
 * StoreLines can walk line by line.
 */
#include "platform/machine/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine/file_io.h"
#include "platform/machine/machine_root.h"

namespace kq {

bool StoreLines::Next(std::string_view* line) {
  while (!rest_.empty()) {
    // Skipped lines count too, so the number matches the file.
    ++line_number_;
    const size_t end = rest_.find('\n');
    *line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    // Dropping the CR before the emptiness test makes a lone CR LF a blank line.
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    if (!line->empty() && line->front() != '#') return true;
  }
  return false;
}

bool MachineStorePath(std::string_view name, std::string* path, std::string* error) {
  std::string root;
  if (!LocateMachineRoot(&root, error)) return false;
  // Preparing writes the settings file where it is missing; a root that is
  // a folder already needs none of that on every call.
  struct stat status;
  const bool is_folder = ::stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (!is_folder && !PrepareMachineRoot(root, error)) return false;
  *path = MachineRootEntry(root, name);
  return true;
}

bool ReadStore(const std::string& path, size_t max_size, std::string* text, std::string* error) {
  // Only a missing file reads as empty; other access failures go on to the real read.
  if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
    text->clear();
    return true;
  }
  return ReadWholeFile(path, max_size, text, error);
}

StoreLock::StoreLock(const std::string& store_path) {
  const std::string lock_path = store_path + ".lock";
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = "cannot open " + lock_path + ": " + std::strerror(errno);
    return;
  }
  // Waits until the current holder lets go; a signal that interrupts the wait just starts it
  // again.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = "cannot lock " + lock_path + ": " + std::strerror(errno);
    ::close(fd_);
    // Marks the lock as not held and keeps the destructor from closing the descriptor twice.
    fd_ = -1;
    return;
  }
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

bool StoreLock::held(std::string* error) const {
  if (fd_ < 0) *error = error_;
  return fd_ >= 0;
}

}  // namespace kq
