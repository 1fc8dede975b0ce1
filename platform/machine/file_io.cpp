/*
 * Reads and writes whole files through file descriptors and turns failed system calls into
 * messages. Replacing and creating share one path: the full text goes into a temporary file beside
 * the target, which then takes the target's name by rename or link, so that name never shows
 * half-written text. Appending works on the file in place.
 */
#include "platform/machine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/file_descriptor.h"

namespace kq {
namespace {

// Reads errno when called, so it has to run before any cleanup, such as unlink, that could change
// it.
std::string SystemFailure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// One write may take only part of the text: if 4 of 10 bytes are accepted, the loop goes on with
// the other 6. A call interrupted by a signal is repeated, and empty text succeeds without a
// write.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes `text` into a new file beside `path` and returns its name.
bool WriteTemporarySibling(const std::string& path, std::string_view text, FileAccess access,
                           std::string* temporary, std::string* error) {
  // mkstemp fills in the six X's in place, so it needs a writable buffer with its own terminator.
  // Staying in the target's folder keeps both names on one file system, which rename and link
  // require.
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor file(::mkstemp(name.data()));
  if (file.get() < 0) {
    *error = SystemFailure("cannot write beside", path);
    return false;
  }
  *temporary = name.data();
  // mkstemp makes the file private (0600) from the start; open it up only for
  // ordinary data.
  const bool access_set = access == FileAccess::kOwnerOnly || ::fchmod(file.get(), 0644) == 0;
  // Closing is part of the check because some file systems report a failed write only then.
  if (!access_set || !WriteAll(file.get(), text) || !file.Close()) {
    *error = SystemFailure("cannot write", *temporary);
    ::unlink(temporary->c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, size_t max_size, std::string* text,
                   std::string* error) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    *error = SystemFailure("cannot open", path);
    return false;
  }
  struct stat status;
  if (::fstat(file.get(), &status) != 0) {
    *error = SystemFailure("cannot read", path);
    return false;
  }
  // Only a regular file has a size that the limit below can be compared with.
  if (!S_ISREG(status.st_mode)) {
    *error = path + " is not a regular file";
    return false;
  }
  if (static_cast<uint64_t>(status.st_size) > max_size) {
    *error = path + " is larger than " + std::to_string(max_size) + " bytes";
    return false;
  }
  // Read to the end rather than trusting the size: the file may still grow.
  text->clear();
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = SystemFailure("cannot read", path);
      return false;
    }
    if (got == 0) return true;
    // Checked before appending, so the text never grows past the limit: with a limit of 10 and 8
    // bytes held, 2 more are taken and 3 are refused. After a failure the text may hold the part
    // read so far.
    if (text->size() + static_cast<size_t>(got) > max_size) {
      *error = path + " is larger than " + std::to_string(max_size) + " bytes";
      return false;
    }
    text->append(chunk, static_cast<size_t>(got));
  }
}

// The target becomes a new file, so its mode comes from the access argument and not from the file
// it replaces.
bool ReplaceFile(const std::string& path, std::string_view text, std::string* error,
                 FileAccess access) {
  std::string temporary;
  if (!WriteTemporarySibling(path, text, access, &temporary, error)) return false;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = SystemFailure("cannot replace", path);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Also returns true when the file was already there, so the caller cannot tell from the result
// whose text it holds.
bool CreateFileIfAbsent(const std::string& path, std::string_view text, std::string* error) {
  std::string temporary;
  if (!WriteTemporarySibling(path, text, FileAccess::kEveryone, &temporary, error)) return false;
  // link() never replaces an existing file, unlike rename().
  const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
  // The unlink below may overwrite errno, so the reason link failed is kept here and put back
  // before the message is built.
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (!linked && link_error != EEXIST) {
    errno = link_error;
    *error = SystemFailure("cannot create", path);
    return false;
  }
  return true;
}

bool AppendToFile(const std::string& path, std::string_view text, std::string* error) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0 || !WriteAll(file.get(), text) || !file.Close()) {
    *error = SystemFailure("cannot append to", path);
    return false;
  }
  return true;
}

}  // namespace kq
