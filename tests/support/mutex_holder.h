// Runs kq-mutex-holder: another process of the machine (the test's
// KQ_MACHINE_ROOT) that holds a named mutex until its input closes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "tests/support/process_runner.h"

namespace kqtest {

class MutexHolder {
 public:
  // Starts the holder and reads whether the mutex was new to the machine.
  explicit MutexHolder(const std::string& name);
  // Releases the mutex when the holder still runs.
  ~MutexHolder();
  MutexHolder(const MutexHolder&) = delete;
  MutexHolder& operator=(const MutexHolder&) = delete;

  // "new" or "existing"; empty when the holder could not start or create it.
  const std::string& creation() const { return creation_; }

  // Waits until the holder owns the mutex: "acquired" or "abandoned", or
  // empty when it still waits after `timeout` or has failed.
  std::string AwaitOwnership(std::chrono::milliseconds timeout = kHangGuard);

  // Closes its input: the holder releases the mutex and ends. True when it
  // ended normally.
  bool Release();

  // Ends the holder at once, mutex and all, as a crash would.
  void Kill();

 private:
  std::string ReadLine(std::chrono::milliseconds timeout);
  bool Reap();

  pid_t pid_ = -1;
  int input_ = -1;   // the holder's standard input
  int output_ = -1;  // its standard output
  std::string pending_;
  std::string creation_;
};

}  // namespace kqtest
