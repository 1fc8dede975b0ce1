#include "platform/core/critical_section.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The calls below fail only on misuse (an uninitialised section, a leave by
// a thread that does not hold it); going on would corrupt the caller's data.
void CheckResult(int result, const char* call) {
  if (result == 0) return;
  std::fprintf(stderr, "%s failed on a critical section (error %d)\n", call, result);
  std::abort();
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attributes;
  CheckResult(pthread_mutexattr_init(&attributes), "pthread_mutexattr_init");
  CheckResult(pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE),
              "pthread_mutexattr_settype");
  CheckResult(pthread_mutex_init(&section->mutex, &attributes), "InitializeCriticalSection");
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  CheckResult(pthread_mutex_destroy(&section->mutex), "DeleteCriticalSection");
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  CheckResult(pthread_mutex_lock(&section->mutex), "EnterCriticalSection");
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  CheckResult(pthread_mutex_unlock(&section->mutex), "LeaveCriticalSection");
}
