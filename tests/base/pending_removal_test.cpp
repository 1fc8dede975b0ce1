// An ending signal removes the pending file and then does what the program
// had set for it before: the default end, the program's own handler, or
// nothing at all for a signal ignored from the start (nohup), which leaves
// the file too.
#include "base/pending_removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

constexpr int kOwnHandlerExit = 7;
constexpr int kSurvivedExit = 0;
constexpr int kWriteNotRefusedExit = 3;
constexpr int kSignalNotRestoredExit = 4;

void OwnHandler(int) { _exit(kOwnHandlerExit); }

// The wait status of a child process that runs `body`; a body that returns
// ends it with kSurvivedExit.
template <typename Body>
int StatusOfChild(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(kSurvivedExit);
  }
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  return status;
}

// The wait status of a child that sets `before` for `signal`, records `path`
// for removal and raises the signal. When the signal did not end it, it
// exits with kSurvivedExit by _exit(), which removes nothing.
int StatusAfterSignal(int signal, void (*before)(int), const std::string& path) {
  return StatusOfChild([&] {
    ::signal(signal, before);
    PendingRemoval removal;
    removal.Set(path.c_str());
    raise(signal);
    _exit(kSurvivedExit);
  });
}

TEST(PendingRemoval, AnEndingSignalThenDoesWhatWasSetBefore) {
  kqtest::TempDir folder;
  const std::string path = folder.Join("pending");
  const struct {
    const char* name;
    void (*before)(int);
    int exit_code;  // -1: ended by the signal itself
    bool removed;
  } cases[] = {
      {"the default", SIG_DFL, -1, true},
      {"the program's own handler", OwnHandler, kOwnHandlerExit, true},
      {"ignored from the start", SIG_IGN, kSurvivedExit, false},
  };
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + test.name);
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fclose(file);
      const int status = StatusAfterSignal(signal, test.before, path);
      if (test.exit_code < 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == test.exit_code) << status;
      }
      EXPECT_EQ(std::filesystem::exists(path), !test.removed);
      std::filesystem::remove(path);
    }
  }
}

// The wait status of a child that sets `before` for SIGXFSZ, limits its
// files to 4 KiB and, while a removal is pending, writes 8 KiB to `path`.
// A write refused for its size fails with EFBIG, as on a full disk, and the
// child goes on: the removal's going removes the file and, when SIGXFSZ is
// then back as it was, the child exits with kSurvivedExit.
int StatusAfterWritePastTheSizeLimit(void (*before)(int), const std::string& path) {
  return StatusOfChild([&] {
    ::signal(SIGXFSZ, before);
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kWriteNotRefusedExit);
    {
      PendingRemoval removal;
      removal.Set(path.c_str());
      const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const char block[8192] = {};
      ssize_t written = 0;
      while (file >= 0 && written < ssize_t(sizeof block)) {
        const ssize_t step = write(file, block + written, sizeof block - size_t(written));
        if (step <= 0) break;
        written += step;
      }
      if (written != 4096 || errno != EFBIG) _exit(kWriteNotRefusedExit);
      close(file);
    }
    struct sigaction after {};
    sigaction(SIGXFSZ, nullptr, &after);
    _exit(after.sa_handler == before ? kSurvivedExit : kSignalNotRestoredExit);
  });
}

TEST(PendingRemoval, AWritePastTheFileSizeLimitFailsAndTheFileGoes) {
  kqtest::TempDir folder;
  const std::string path = folder.Join("pending");
  const struct {
    const char* name;
    void (*before)(int);
    int exit_code;
    bool removed;
  } cases[] = {
      {"the default", SIG_DFL, kSurvivedExit, true},
      {"ignored from the start", SIG_IGN, kSurvivedExit, true},
      {"the program's own handler", OwnHandler, kOwnHandlerExit, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const int status = StatusAfterWritePastTheSizeLimit(test.before, path);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == test.exit_code) << status;
    EXPECT_EQ(std::filesystem::exists(path), !test.removed);
    std::filesystem::remove(path);
  }
  // Without a pending removal the limit's signal ends the program.
  const int status = StatusOfChild([&] {
    const rlimit limit{0, 0};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)!write(file, "x", 1);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
}

}  // namespace
