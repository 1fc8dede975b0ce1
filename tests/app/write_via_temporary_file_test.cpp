// How the converter puts its result in place: never half written, not even
// when it is interrupted; a read-only file kept; the permissions of a file
// it replaces kept; a symbolic link written through to its target.
#include "app/write_via_temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/app/files_in.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::FilesIn;
using kqtest::ReadFileBytes;
using kqtest::WriteFileBytes;

constexpr char kOld[] = "the old destination";
constexpr char kNew[] = "%PDF-1.7 the new file";

bool WriteNew(const std::string& destination) {
  return WriteViaTemporaryFile(destination.c_str(), [](const char* path) {
    WriteFileBytes(path, kNew);
    return true;
  });
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The wait status of a child process that writes `destination` and, once
// half of the new file is in its temporary file, is ended by `signal`, or
// with 0 ends itself by exit() there.
int StatusOfInterruptedWrite(const std::string& destination, int signal) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // The child ends as a program started without ignored signals would.
    for (int ending : {SIGINT, SIGTERM, SIGHUP}) ::signal(ending, SIG_DFL);
    WriteViaTemporaryFile(destination.c_str(), [&](const char* path) {
      WriteFileBytes(path, "half a file");
      if (signal == 0) std::exit(3);
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(4);
      for (;;) pause();
      return true;
    });
    _exit(5);
  }
  close(ready[1]);
  char byte = 0;
  const bool was_ready = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (child < 0) return -1;
  if (was_ready) kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

class WriteViaTemporaryFileTest : public ::testing::Test {
 protected:
  kqtest::TempDir folder_;
};

TEST_F(WriteViaTemporaryFileTest, InterruptionLeavesTheFolderAsItWas) {
  const std::string destination = folder_.Join("out.pdf");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    WriteFileBytes(destination, kOld);
    const int status = StatusOfInterruptedWrite(destination, signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadFileBytes(destination), kOld);
    EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"out.pdf"});
  }
  // Nor does a program that exits while it writes leave its file behind.
  std::filesystem::remove(destination);
  EXPECT_TRUE(WIFEXITED(StatusOfInterruptedWrite(destination, 0)));
  EXPECT_TRUE(FilesIn(folder_.path()).empty());
}

// As Windows refuses to overwrite a read-only file, whoever owns it.
TEST_F(WriteViaTemporaryFileTest, ReadOnlyFileIsKept) {
  const std::string destination = folder_.Join("out.pdf");
  for (mode_t mode : {0444, 0400, 0}) {
    SCOPED_TRACE(mode);
    WriteFileBytes(destination, kOld);
    ASSERT_EQ(chmod(destination.c_str(), mode), 0);
    EXPECT_FALSE(WriteNew(destination));
    EXPECT_EQ(ModeOf(destination), mode);
    EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"out.pdf"});
    // Readable again for a test run by a user other than root.
    ASSERT_EQ(chmod(destination.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(destination), kOld);
    std::filesystem::remove(destination);
  }
}

TEST_F(WriteViaTemporaryFileTest, ReplacedFileKeepsItsPermissions) {
  const std::string destination = folder_.Join("out.pdf");
  for (mode_t mode : {0640, 0600, 0664, 0200}) {
    SCOPED_TRACE(mode);
    WriteFileBytes(destination, kOld);
    ASSERT_EQ(chmod(destination.c_str(), mode), 0);
    EXPECT_TRUE(WriteNew(destination));
    EXPECT_EQ(ModeOf(destination), mode);
    ASSERT_EQ(chmod(destination.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(destination), kNew);
  }
}

TEST_F(WriteViaTemporaryFileTest, SymbolicLinkIsWrittenThroughToItsTarget) {
  namespace fs = std::filesystem;
  fs::create_directory(folder_.Join("elsewhere"));
  const struct {
    const char* what;
    const char* target;   // as the link names it
    const char* written;  // the file that receives the new bytes
    bool existing;
  } cases[] = {
      {"absolute", "", "elsewhere/target.pdf", true},
      {"relative", "elsewhere/target.pdf", "elsewhere/target.pdf", true},
      {"to a link", "second-link", "elsewhere/target.pdf", true},
      {"to a file not made yet", "elsewhere/new.pdf", "elsewhere/new.pdf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string written = folder_.Join(c.written);
    fs::remove(written);
    if (c.existing) WriteFileBytes(written, kOld);
    fs::remove(folder_.Join("second-link"));
    fs::create_symlink("elsewhere/target.pdf", folder_.Join("second-link"));
    const std::string link = folder_.Join("out.pdf");
    fs::remove(link);
    fs::create_symlink(*c.target ? std::string(c.target) : written, link);

    EXPECT_TRUE(WriteNew(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(written), kNew);
  }
  EXPECT_EQ(FilesIn(folder_.Join("elsewhere")), (std::set<std::string>{"new.pdf", "target.pdf"}));
  EXPECT_EQ(FilesIn(folder_.path()),
            (std::set<std::string>{"elsewhere", "out.pdf", "second-link"}));
}

TEST_F(WriteViaTemporaryFileTest, WhatIsNoFileIsNotReplaced) {
  namespace fs = std::filesystem;
  fs::create_directory(folder_.Join("folder.pdf"));
  fs::create_symlink("loop-b.pdf", folder_.Join("loop-a.pdf"));
  fs::create_symlink("loop-a.pdf", folder_.Join("loop-b.pdf"));
  ASSERT_EQ(mkfifo(folder_.Join("pipe.pdf").c_str(), 0644), 0);
  const std::set<std::string> before = FilesIn(folder_.path());
  for (const char* name : {"folder.pdf", "loop-a.pdf", "pipe.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WriteNew(folder_.Join(name)));
    EXPECT_EQ(FilesIn(folder_.path()), before);
  }
  EXPECT_TRUE(fs::is_directory(folder_.Join("folder.pdf")));
  EXPECT_TRUE(fs::is_fifo(folder_.Join("pipe.pdf")));
}

}  // namespace
