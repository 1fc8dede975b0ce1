// GetTempPathA and GetTempFileNameA.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/tick_count.h"
#include "platform/files/file_system.h"
#include "platform/files/windows_path.h"
#include "platform/processes/environment.h"
#include "platform/text/ansi_buffer.h"

namespace {

// A variable's value, empty when it is not set.
std::string Variable(const char* name) {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  // A length that reaches the buffer size means the value did not fit, and it is then treated like
  // a variable that is not set.
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// The numbers a temporary name may carry: four hex digits, never 0.
constexpr unsigned kUniqueNumbers = 0xFFFF;

// "<prefix><hex>.tmp"
std::string TempFileName(const std::string& prefix, unsigned number) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", number);
  return prefix + hex + ".tmp";
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  // TMP wins over TEMP, and the drive root is the last resort. The path is therefore never empty
  // when its last character is read below.
  std::string path = Variable("TMP");
  if (path.empty()) path = Variable("TEMP");
  if (path.empty()) path = "C:\\";
  if (path.back() != '\\') path += '\\';
  return kq::CopyToAnsiBuffer(path, buffer, size);
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (!folder || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Windows takes at most three characters of the prefix.
  const std::string prefix_text = std::string(prefix ? prefix : "").substr(0, 3);
  kq::MappedPath mapped;
  if (!kq::MapWindowsPath(folder, &mapped)) return 0;
  struct stat status;
  // stat follows links, so a link to a folder is accepted as one.
  if (!mapped.exists || ::stat(mapped.host.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // Builds the result from the folder text the caller passed, not from the mapped form, and adds a
  // separator only where one is missing. Returns the number, or 0 with the last error set when the
  // name is too long.
  const auto give = [&](unsigned number) -> UINT {
    const std::string folder_text = folder;
    const bool needs_separator =
        !folder_text.empty() && folder_text.back() != '\\' && folder_text.back() != '/';
    const std::string name =
        folder_text + (needs_separator ? "\\" : "") + TempFileName(prefix_text, number);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    kq::CopyToAnsiBuffer(name, buffer, MAX_PATH);
    return number;
  };
  // With a number chosen by the caller, the name is only composed: no file is created and none is
  // looked for.
  if (unique != 0) return give(unique & kUniqueNumbers);

  // Processes that start at different numbers rarely meet; O_EXCL settles
  // it when they do.
  const unsigned first =
      (static_cast<unsigned>(::getpid()) * 7919u + GetTickCount()) % kUniqueNumbers;
  // Tries each number once, wrapping at the end. The remainder lies in 0 to 0xFFFE and the added 1
  // shifts it to 1 to 0xFFFF: a start of 0xFFFE tries 0xFFFF first, then 1.
  for (unsigned step = 0; step < kUniqueNumbers; ++step) {
    const unsigned number = (first + step) % kUniqueNumbers + 1;
    const std::string host_path = mapped.host + "/" + TempFileName(prefix_text, number);
    // Creating the file is itself the test for a free name. The empty file stays behind after the
    // close and keeps the name taken.
    const int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return give(number);
    }
    // Only a name already in use is worth another number; other failures end the search at once.
    if (errno != EEXIST) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
