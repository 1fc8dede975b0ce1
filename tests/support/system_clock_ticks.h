// Whether the real tick count is the system's clock, checked by order alone:
// its answer must lie between the monotonic clock's readings taken around
// it, however long a busy machine keeps the thread between them.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>

#include "platform/core/tick_count.h"

namespace kqtest {

// The system's monotonic clock in milliseconds, cut to 32 bits as the tick
// count is.
inline DWORD MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return DWORD(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

// Reads GetTickCount into `ticks`; succeeds when the reading lies between
// the clock's readings around it (in 32-bit steps, across a wrap too).
inline testing::AssertionResult TickCountIsTheSystemClock(DWORD& ticks) {
  const DWORD before = MonotonicMilliseconds();
  ticks = GetTickCount();
  const DWORD after = MonotonicMilliseconds();
  if (DWORD(ticks - before) <= DWORD(after - before)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the tick count " << ticks
                                     << " is not between the system clock's readings " << before
                                     << " and " << after;
}

}  // namespace kqtest
