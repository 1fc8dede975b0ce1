// Work measured as counts that are the same on a fast machine and on a busy
// one: the requests for memory made and the bytes they ask for (a
// LargestRequestWatcher's count), or what a test's own reader counts. A test
// that guards against runaway work compares the work for an input with the
// work for the same input made larger.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/largest_request_watcher.h"

namespace kqtest {

struct Work {
  uint64_t requests = 0;
  uint64_t bytes = 0;
};

// The work that `run` does; no other watcher may live meanwhile.
template <typename Run>
Work WorkOf(const Run& run) {
  LargestRequestWatcher watcher;
  run();
  return {watcher.requests(), watcher.bytes()};
}

// Whether the count `large`, for an input `factor` times the size of the
// one that counted `small`, grew no more than twice as fast as the input:
// work that grows with the square of its input fails it.
inline ::testing::AssertionResult GrewInStep(const std::string& what, uint64_t small,
                                             uint64_t large, int factor) {
  const std::string numbers = what + " " + std::to_string(small) + " -> " +
                              std::to_string(large) + " for an input " + std::to_string(factor) +
                              " times larger";
  if (large <= 2 * static_cast<uint64_t>(factor) * (small + 1)) {
    return ::testing::AssertionSuccess() << numbers;
  }
  return ::testing::AssertionFailure() << numbers;
}

inline ::testing::AssertionResult GrewInStep(const Work& small, const Work& large, int factor) {
  ::testing::AssertionResult requests = GrewInStep("requests", small.requests, large.requests, factor);
  if (!requests) return requests;
  return GrewInStep("bytes asked for", small.bytes, large.bytes, factor);
}

}  // namespace kqtest
