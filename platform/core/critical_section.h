// CRITICAL_SECTION over a recursive mutex: the owning thread may enter again
// (the PDF parser re-enters its document's lock), and others wait until it
// has left as often as it entered.
#pragma once

#include <pthread.h>

struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

// As on Windows, a section is initialised before its first use and deleted
// after its last; both work on plain memory inside larger records.
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

namespace kq {

// Holds a critical section for the lifetime of the guard.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(LPCRITICAL_SECTION section) : section_(section) {
    EnterCriticalSection(section_);
  }
  ~CriticalSectionGuard() { LeaveCriticalSection(section_); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  LPCRITICAL_SECTION section_;
};

}  // namespace kq
