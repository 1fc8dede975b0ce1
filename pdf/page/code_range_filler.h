// Hands out the codes of ranges so that each code goes to one range only,
// whichever asks first, in time proportional to the codes handed out plus
// the ranges: ranges that overlap earlier ones skip what is taken.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

class CodeRangeFiller {
 public:
  // Codes 0 to `code_count` - 1.
  explicit CodeRangeFiller(uint32_t code_count);

  // Calls visit(first, last) for each run of codes within low-high (high
  // held to the last code) that no earlier call took, and takes them.
  template <typename Visit>
  void Take(uint32_t low, uint32_t high, Visit visit) {
    if (high >= last_) high = last_ - 1;
    uint32_t code = Find(low);
    while (code <= high) {
      const uint32_t first = code;
      uint32_t last = code;
      for (;;) {
        next_[last] = last + 1;
        const uint32_t following = Find(last + 1);
        if (following != last + 1 || following > high) {
          visit(first, last);
          code = following;
          break;
        }
        last = following;
      }
    }
  }

 private:
  // The first code at or after `code` not yet taken; last_ when none.
  uint32_t Find(uint32_t code);

  uint32_t last_;
  std::vector<uint32_t, ManagedAllocator<uint32_t>> next_;
};
