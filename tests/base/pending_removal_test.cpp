// An ending signal removes the pending file and then does what the program
// had set for it before: the default end, the program's own handler, or
// nothing at all for a signal ignored from the start (nohup), which leaves
// the file too.
#include "base/pending_removal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

constexpr int kOwnHandlerExit = 7;
constexpr int kSurvivedExit = 0;

void OwnHandler(int) { _exit(kOwnHandlerExit); }

// The wait status of a child that sets `before` for `signal`, records `path`
// for removal and raises the signal. When the signal did not end it, it
// exits with kSurvivedExit by _exit(), which removes nothing.
int StatusAfterSignal(int signal, void (*before)(int), const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    ::signal(signal, before);
    PendingRemoval removal;
    removal.Set(path.c_str());
    raise(signal);
    _exit(kSurvivedExit);
  }
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  return status;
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

}  // namespace
