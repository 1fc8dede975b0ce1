/*
 * Claims a file name by creating the file empty, and ties its removal to the object until RenameTo
 * succeeds. The constructor sets path_ and removal_ together; an empty path_ marks that no file
 * was created.
 */
#include "app/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

// Names taken by other files are skipped; this many in a row means
// something else is wrong.
constexpr int kMaxNameAttempts = 100;

std::string CandidateName(const std::string& folder, int attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The attempt number changes the name even when the clock has not moved between two tries.
  const uint64_t mix = (uint64_t{static_cast<uint32_t>(getpid())} << 32) ^
                       static_cast<uint64_t>(now.tv_nsec) ^
                       (static_cast<uint64_t>(now.tv_sec) << 20) ^ static_cast<uint64_t>(attempt);
  char name[32];
  std::snprintf(name, sizeof name, ".kq-%016" PRIx64 ".tmp", mix);
  return folder + name;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder) {
  const EndingSignalsHeld held;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string path = CandidateName(folder, attempt);
    // 0666 less the umask, as any new file gets.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      close(descriptor);
      path_ = std::move(path);
      // Comes after the move, as the name has to be taken from path_, which outlives removal_.
      removal_.Set(path_.c_str());
      return;
    }
    if (errno != EEXIST) return;
  }
}

bool TemporaryFile::RenameTo(const std::string& destination) {
  if (path_.empty()) return false;
  // Held until Forget is done, so that no ending signal comes between the rename and it.
  const EndingSignalsHeld held;
  if (std::rename(path_.c_str(), destination.c_str()) != 0) return false;
  removal_.Forget();
  return true;
}
