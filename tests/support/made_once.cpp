#include "tests/support/made_once.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

uint64_t Fnv1a(const std::string& text, uint64_t hash = 1469598103934665603ull) {
  for (const unsigned char byte : text) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Tells one build of the running executable from the next.
std::string ExecutableStamp(std::string* name) {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string executable(path, length > 0 ? static_cast<size_t>(length) : 0);
  *name = executable.substr(executable.rfind('/') + 1);
  struct stat facts {};
  if (::stat(executable.c_str(), &facts) != 0) return {};
  return std::to_string(facts.st_size) + ":" + std::to_string(facts.st_mtim.tv_sec) + "." +
         std::to_string(facts.st_mtim.tv_nsec);
}

// Holds an exclusive lock on `path` for its lifetime.
class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// Whether `entry` is a folder of `name`'s files, "<name>-<hash>" whole or
// being made; another fixture whose name starts with "<name>-" is not one.
bool IsVersionOf(const std::string& entry, const std::string& name) {
  constexpr size_t kHashLength = 16;
  if (entry.rfind(name + "-", 0) != 0) return false;
  const std::string rest = entry.substr(name.size() + 1);
  if (rest.size() < kHashLength) return false;
  for (size_t i = 0; i < kHashLength; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(rest[i]))) return false;
  }
  const std::string suffix = rest.substr(kHashLength);
  return suffix.empty() || suffix == ".making";
}

// Earlier versions of the same fixture, left by an older build or recipe.
void RemoveOtherVersions(const std::filesystem::path& kept, const std::string& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kept.parent_path(), error)) {
    if (entry.path() != kept && IsVersionOf(entry.path().filename().string(), name)) {
      RemoveTree(entry.path().string());
    }
  }
}

}  // namespace

std::string ScriptRecipe(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return path + "\n" +
         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MadeOnce(const std::string& name, const std::string& recipe,
                     const std::function<bool(const std::string& folder)>& make) {
  std::string executable;
  const std::string stamp = ExecutableStamp(&executable);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(Fnv1a(recipe, Fnv1a(stamp))));
  const std::filesystem::path cache =
      std::filesystem::path(BinaryDirectory()) / "fixture-cache" / executable;
  const std::filesystem::path published = cache / (name + "-" + hash);
  std::error_code error;
  if (std::filesystem::is_directory(published, error)) return published.string();

  std::filesystem::create_directories(cache, error);
  // Tests started together wait for the one that makes the files rather than
  // all running the tools at once; the wait is bounded by ctest's time-out.
  const FileLock lock((cache / (name + ".lock")).string());
  if (std::filesystem::is_directory(published, error)) return published.string();
  // Made aside and renamed whole, so that a process killed while making
  // leaves nothing that looks published.
  const std::string making = published.string() + ".making";
  RemoveTree(making);
  std::filesystem::create_directory(making, error);
  if (error || !make(making) || ::rename(making.c_str(), published.c_str()) != 0) {
    RemoveTree(making);
    return {};
  }
  RemoveOtherVersions(published, name);
  return published.string();
}

}  // namespace kqtest
