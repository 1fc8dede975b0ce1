/*
 * A free code points to itself in next_ and a taken one to a later code, so Find skips taken runs.
 */
#include "pdf/page/code_range_filler.h"

CodeRangeFiller::CodeRangeFiller(uint32_t code_count) : last_(code_count), next_(code_count + 1) {
  for (uint32_t i = 0; i <= code_count; ++i) next_[i] = i;
}

uint32_t CodeRangeFiller::Find(uint32_t code) {
  if (code >= last_) return last_;
  while (next_[code] != code) {
    next_[code] = next_[next_[code]];  // halves the path
    code = next_[code];
  }
  return code;
}
