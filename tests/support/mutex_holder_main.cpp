// kq-mutex-holder NAME: another process of the machine holding a named
// mutex, for tests. It creates the mutex and prints "new" or "existing",
// waits for it and prints "acquired" or "abandoned", then holds it until its
// standard input closes, releases it and exits 0.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/last_error.h"
#include "platform/core/named_mutex.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kq-mutex-holder NAME\n");
    return 2;
  }
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, argv[1]);
  if (!mutex) {
    std::fprintf(stderr, "kq-mutex-holder: cannot create %s: error %u\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("%s\n", GetLastError() == ERROR_ALREADY_EXISTS ? "existing" : "new");
  std::fflush(stdout);

  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    std::fprintf(stderr, "kq-mutex-holder: cannot wait for %s: error %u\n", argv[1],
                 GetLastError());
    return 1;
  }
  std::printf("%s\n", waited == WAIT_ABANDONED ? "abandoned" : "acquired");
  std::fflush(stdout);

  char chunk[256];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
