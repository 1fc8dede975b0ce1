#include "base/pending_removal.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

// The signals that end a program by the user's or the system's wish.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The path to remove, read by the signal handler: a lock-free pointer is
// safe to take there.
std::atomic<const char*> g_pending{nullptr};
struct sigaction g_previous[kEndingSignalCount];
bool g_handled[kEndingSignalCount];
// SIGXFSZ as it was, when it was left to its default (the end of the
// program) and is ignored meanwhile.
struct sigaction g_size_limit_previous;
bool g_size_limit_ignored = false;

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

}  // namespace

PendingRemoval::PendingRemoval() {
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
  // Ignored, the signal leaves write() to fail with EFBIG. A handler of the
  // program's own stays.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  g_size_limit_ignored = sigaction(SIGXFSZ, nullptr, &g_size_limit_previous) == 0 &&
                         g_size_limit_previous.sa_handler == SIG_DFL &&
                         sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

PendingRemoval::~PendingRemoval() {
  RemoveNow();
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (g_handled[i]) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_handled[i] = false;
  }
  if (g_size_limit_ignored) sigaction(SIGXFSZ, &g_size_limit_previous, nullptr);
  g_size_limit_ignored = false;
}

void PendingRemoval::Set(const char* path) { g_pending.store(path); }

void PendingRemoval::RemoveNow() {
  const EndingSignalsHeld held;
  RemovePending();
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kEndingSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
