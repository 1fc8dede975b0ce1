#include "app/write_via_temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Names taken by other files are skipped; this many in a row means
// something else is wrong.
constexpr int kMaxNameAttempts = 100;

// The destination's folder with its slash; empty for the current folder.
std::string FolderOf(const char* destination) {
  const char* slash = std::strrchr(destination, '/');
  return slash ? std::string(destination, slash + 1) : std::string();
}

std::string CandidateName(const std::string& folder, int attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t mix = (uint64_t{static_cast<uint32_t>(getpid())} << 32) ^
                       static_cast<uint64_t>(now.tv_nsec) ^
                       (static_cast<uint64_t>(now.tv_sec) << 20) ^ static_cast<uint64_t>(attempt);
  char name[32];
  std::snprintf(name, sizeof name, ".kq-%016" PRIx64 ".tmp", mix);
  return folder + name;
}

// A new, empty file that no other file had the name of; empty when none
// could be created.
std::string CreateTemporaryFile(const std::string& folder) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string path = CandidateName(folder, attempt);
    // 0666 less the umask, as any new file gets.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      close(descriptor);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace

bool WriteViaTemporaryFile(const char* destination,
                           const std::function<bool(const char* path)>& write) {
  const std::string temporary = CreateTemporaryFile(FolderOf(destination));
  if (temporary.empty()) return false;
  bool written = false;
  try {
    written = write(temporary.c_str());
  } catch (...) {
    // The caller reports the failure; no half-written file stays behind.
    std::remove(temporary.c_str());
    throw;
  }
  if (written && std::rename(temporary.c_str(), destination) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}
