// CopyFileA through a temporary sibling: the target is replaced in one step
// or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/core/file_descriptor.h"
#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/files/short_names.h"
#include "platform/files/windows_path.h"
#include "platform/processes/process_records.h"

namespace {

// The three errors that mean no room is left (full disk, file size limit, quota) become
// ERROR_DISK_FULL; anything else reads as a refusal.
DWORD ErrorOfWrite(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT ? ERROR_DISK_FULL
                                                              : ERROR_ACCESS_DENIED;
}

// Copies every byte; the Windows error of the first failure, else 0.
DWORD CopyContent(int from, int to) {
  std::vector<char> chunk(1 << 16);
  while (true) {
    const ssize_t got = ::read(from, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ERROR_ACCESS_DENIED;
    if (got == 0) return ERROR_SUCCESS;
    // One write may take fewer bytes than asked. If 65536 were read and the first write takes
    // 40000, the next one asks for the remaining 25536 from offset 40000.
    for (ssize_t written = 0; written < got;) {
      const ssize_t result =
          ::write(to, chunk.data() + written, static_cast<size_t>(got - written));
      if (result < 0 && errno == EINTR) continue;
      // A write of 0 bytes sets no errno, so it is counted as a full disk; without this the loop
      // would never end.
      if (result <= 0) return ErrorOfWrite(result < 0 ? errno : ENOSPC);
      written += result;
    }
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL fail_if_exists) {
  kq::MappedPath source;
  kq::MappedPath destination;
  if (!kq::MapExistingWindowsPath(existing ? existing : "", &source) ||
      !kq::MapWindowsPath(target ? target : "", &destination)) {
    return FALSE;
  }
  struct stat source_status;
  if (::stat(source.host.c_str(), &source_status) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (S_ISDIR(source_status.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!destination.parent_exists) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat target_status;
  if (destination.exists && ::stat(destination.host.c_str(), &target_status) == 0) {
    if (fail_if_exists) return Fail(ERROR_FILE_EXISTS);
    // The same device and inode mean one file, even when it is reached by two names through a
    // link.
    if (target_status.st_dev == source_status.st_dev &&
        target_status.st_ino == source_status.st_ino) {
      return Fail(ERROR_SHARING_VIOLATION);
    }
    // The write bit is tested here because rename asks for permission on the folder, not on the
    // file it replaces.
    if (S_ISDIR(target_status.st_mode) || (target_status.st_mode & S_IWUSR) == 0) {
      return Fail(ERROR_ACCESS_DENIED);
    }
    if (kq::IsImageRunning(destination.host)) return Fail(ERROR_SHARING_VIOLATION);
  }

  kq::FileDescriptor from(::open(source.host.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) return Fail(ERROR_ACCESS_DENIED);
  // The temporary stands in the target's own folder, so the rename stays within one file system
  // and swaps the file in one step.
  std::string temporary = destination.host + ".copy-XXXXXX";
  kq::FileDescriptor to(::mkostemp(temporary.data(), O_CLOEXEC));
  if (to.get() < 0) return Fail(ERROR_ACCESS_DENIED);
  DWORD error = CopyContent(from.get(), to.get());
  // mkostemp creates the file readable and writable by its owner alone. The source's mode is set
  // before the rename, so the target never shows under its final name with the wrong bits.
  if (error == ERROR_SUCCESS && ::fchmod(to.get(), source_status.st_mode & 07777) != 0) {
    error = ERROR_ACCESS_DENIED;
  }
  if (error == ERROR_SUCCESS && ::rename(temporary.c_str(), destination.host.c_str()) != 0) {
    error = ERROR_ACCESS_DENIED;
  }
  // The target is still untouched here, so only the temporary has to go.
  if (error != ERROR_SUCCESS) {
    ::unlink(temporary.c_str());
    return Fail(error);
  }
  // A replaced target keeps the alias it had; only a name new to the folder needs one.
  if (destination.drive && !destination.exists) {
    kq::EnsureShortName(destination.windows, kq::ParentHostPath(destination));
  }
  return TRUE;
}
