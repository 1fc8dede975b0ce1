#include "platform/core/mutex_lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/core/windows_errors.h"
#include "platform/machine/store_file.h"

namespace kq {
namespace {

constexpr off_t kOpenByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr off_t kDecideByte = 2;
constexpr char kOwnedMark = '1';
constexpr char kReleasedMark = '0';

// Lock file names are cut into folders of this many bytes, below the
// system's limit on one name.
constexpr size_t kFolderNameBytes = 200;

// Letters, digits, "_" and "-" stand for themselves; every other unit is
// "%XXXX", so that distinct names (which are case-sensitive) never share a
// file and no name can climb out of the folder.
std::string EncodeName(std::u16string_view name) {
  std::string encoded;
  for (char16_t unit : name) {
    const bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                       (unit >= u'0' && unit <= u'9') || unit == u'_' || unit == u'-';
    if (plain) {
      encoded += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "%%%04X", static_cast<unsigned>(unit));
      encoded += escape;
    }
  }
  return encoded;
}

bool MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// The lock file's path, its folders made. The ".lock" suffix keeps a file
// from ever sharing its path with a folder of a longer name.
bool LockFilePath(std::u16string_view name, std::string* path) {
  std::string error;
  if (!MachineStorePath("mutexes", path, &error) || !MakeFolder(*path)) return false;
  const std::string encoded = EncodeName(name);
  size_t start = 0;
  while (encoded.size() - start > kFolderNameBytes) {
    *path += "/" + encoded.substr(start, kFolderNameBytes);
    if (!MakeFolder(*path)) return false;
    start += kFolderNameBytes;
  }
  *path += "/" + encoded.substr(start) + ".lock";
  return true;
}

int LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool IsBusy(int error) { return error == EAGAIN || error == EACCES; }

// A mark that cannot be written only makes a later wait read "released".
bool WriteMark(int fd, char mark) { return ::pwrite(fd, &mark, 1, 0) == 1; }

}  // namespace

std::unique_ptr<MutexLockFile> MutexLockFile::Open(std::u16string_view name, bool* is_new,
                                                   DWORD* error) {
  std::string path;
  const int fd =
      LockFilePath(name, &path) ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (fd < 0) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  std::unique_ptr<MutexLockFile> file(new MutexLockFile(fd));
  if (LockByte(fd, kDecideByte, F_WRLCK, true) != 0) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  *is_new = LockByte(fd, kOpenByte, F_WRLCK, false) == 0;
  // A new mutex has no history: an owner that died holding an earlier
  // mutex of this name, closed since by everyone, does not count.
  if (*is_new) WriteMark(fd, kReleasedMark);
  const int held = LockByte(fd, kOpenByte, F_RDLCK, true);
  LockByte(fd, kDecideByte, F_UNLCK, false);
  if (held != 0) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return file;
}

MutexLockFile::~MutexLockFile() { ::close(fd_); }

MutexLockFile::Ownership MutexLockFile::Acquire(WaitDeadline deadline) {
  using Clock = std::chrono::steady_clock;
  if (!deadline) {
    if (LockByte(fd_, kOwnerByte, F_WRLCK, true) != 0) return Ownership::kFailed;
  } else {
    // The system has no timed lock; try, and sleep briefly between tries.
    for (;;) {
      const int error = LockByte(fd_, kOwnerByte, F_WRLCK, false);
      if (error == 0) break;
      if (!IsBusy(error)) return Ownership::kFailed;
      const Clock::time_point now = Clock::now();
      if (now >= *deadline) return Ownership::kTimedOut;
      std::this_thread::sleep_for(
          std::min<Clock::duration>(*deadline - now, std::chrono::milliseconds(1)));
    }
  }
  char mark = kReleasedMark;
  const bool abandoned = ::pread(fd_, &mark, 1, 0) == 1 && mark == kOwnedMark;
  WriteMark(fd_, kOwnedMark);
  return abandoned ? Ownership::kAbandoned : Ownership::kAcquired;
}

void MutexLockFile::Release(bool abandoned) {
  if (!abandoned) WriteMark(fd_, kReleasedMark);
  LockByte(fd_, kOwnerByte, F_UNLCK, false);
}

}  // namespace kq
