// The side of a named mutex that other processes see: one lock file per
// name in the machine root's "mutexes" folder. Open-file-description locks
// on single bytes carry the state, so that every opening of the file is
// separate even inside one process, and the system lets go of them all when
// a process ends, however it ends:
//   byte 0, shared: this opening has the name open (tried exclusively to
//           learn whether anyone has);
//   byte 1, exclusive: this opening's process owns the mutex;
//   byte 2, exclusive: held while deciding whether the name is new.
// The file's first byte tells whether the mutex was last left owned ('1')
// or released ('0'), so that the next owner knows when its owner died.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/windows_types.h"

namespace kq {

using WaitDeadline = std::optional<std::chrono::steady_clock::time_point>;

class MutexLockFile {
 public:
  enum class Ownership { kAcquired, kAbandoned, kTimedOut, kFailed };

  // Opens the name's lock file and takes the name; `*is_new` tells whether
  // nobody else had it open. Null, with a Windows error, when the file
  // cannot be made.
  static std::unique_ptr<MutexLockFile> Open(std::u16string_view name, bool* is_new, DWORD* error);
  ~MutexLockFile();
  MutexLockFile(const MutexLockFile&) = delete;
  MutexLockFile& operator=(const MutexLockFile&) = delete;

  // Waits for ownership until the deadline (none: for ever).
  Ownership Acquire(WaitDeadline deadline);

  // Lets go of ownership. `abandoned` leaves the mark that the owner ended
  // without releasing.
  void Release(bool abandoned);

 private:
  explicit MutexLockFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace kq
