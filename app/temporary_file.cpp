#include "app/temporary_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

// Names taken by other files are skipped; this many in a row means
// something else is wrong.
constexpr int kMaxNameAttempts = 100;

// The signals that end a program by the user's or the system's wish.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The path to remove, read by the signal handler: a lock-free pointer is
// safe to take there.
std::atomic<const char*> g_pending{nullptr};
struct sigaction g_previous[kEndingSignalCount];
bool g_handled[kEndingSignalCount];

void RemovePending() {
  if (const char* path = g_pending.exchange(nullptr)) unlink(path);
}

void OnEndingSignal(int signal) {
  RemovePending();
  // The program then ends as the signal asked: with what was there before
  // (by default the end of the program), the signal delivered once more.
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (kEndingSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
  }
  raise(signal);
}

void InstallHandlers() {
  static const bool exit_hook = std::atexit(RemovePending) == 0;
  (void)exit_hook;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < kEndingSignalCount; ++i) {
    g_handled[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &g_previous[i]) != 0) continue;
    // A signal the program was started to ignore (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    g_handled[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (g_handled[i]) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_handled[i] = false;
  }
}

// Holds the ending signals back while a file comes or goes together with
// the record of it, so that no signal falls between the two.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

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

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder) {
  InstallHandlers();
  const EndingSignalsHeld held;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string path = CandidateName(folder, attempt);
    // 0666 less the umask, as any new file gets.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      close(descriptor);
      path_ = std::move(path);
      g_pending.store(path_.c_str());
      return;
    }
    if (errno != EEXIST) return;
  }
}

TemporaryFile::~TemporaryFile() {
  {
    const EndingSignalsHeld held;
    RemovePending();
  }
  RestoreHandlers();
}

bool TemporaryFile::RenameTo(const std::string& destination) {
  if (path_.empty()) return false;
  const EndingSignalsHeld held;
  if (std::rename(path_.c_str(), destination.c_str()) != 0) return false;
  g_pending.store(nullptr);
  return true;
}
