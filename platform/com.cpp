/*
 * Counts COM initialisations per thread, so the first successful call returns S_OK and nested ones
 * S_FALSE, unless a process-wide forced failure is set, which is returned without counting.
 */
#include "platform/com.h"

#include <atomic>

namespace {

thread_local unsigned initialisation_count = 0;
std::atomic<HRESULT> forced_failure{S_OK};

}  // namespace

HRESULT CoInitialize(void*) {
  const HRESULT failure = forced_failure.load(std::memory_order_relaxed);
  if (FAILED(failure)) return failure;
  return initialisation_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initialisation_count > 0) --initialisation_count;
}

namespace kq {

void FailCoInitialize(HRESULT failure) { forced_failure.store(failure, std::memory_order_relaxed); }

}  // namespace kq
