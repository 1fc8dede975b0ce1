// The removal of a file a program is writing under a temporary name when
// SIGINT, SIGTERM or SIGHUP ends the program or it exits while the file is
// still there. The converter's temporary file and jpx-decode's output both
// need it; signal handling is easy to get subtly wrong, so it lives once.
#pragma once

#include <signal.h>

// While one lives, an ending signal removes the pending file and then ends
// the program as it would have without it; a signal ignored from the start
// (nohup) stays ignored. A write past the file-size limit (ulimit -f) then
// fails as a write to a full disk does, instead of SIGXFSZ ending the
// program with the file left: the writer sees the failure and the file is
// removed. Its going removes the pending file and puts the previous
// handlers back. One lives at a time.
class PendingRemoval {
 public:
  PendingRemoval();
  ~PendingRemoval();
  PendingRemoval(const PendingRemoval&) = delete;
  PendingRemoval& operator=(const PendingRemoval&) = delete;

  // The file to remove, or none. `path` is not copied: it must outlive the
  // record. Hold the ending signals while the file and the record of it
  // change together (created and recorded, renamed and forgotten).
  void Set(const char* path);
  void Forget() { Set(nullptr); }

  // Removes the pending file, if any, and forgets it.
  void RemoveNow();
};

// Holds the ending signals back while it lives, so that no signal falls
// between a file's coming or going and the record of it.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};
