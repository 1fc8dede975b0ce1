// Lines of one form made from their own allocator, for tests of what works
// on sample lines.
#pragma once

#include <memory>
#include <vector>

#include "jpeg2000/coding/sample_allocator.h"

namespace kqtest {

class LineSet {
 public:
  LineSet(int count, int width, bool integers, bool sixteen_bit) : lines_(size_t(count)) {
    for (sample_line& line : lines_) line.pre_create(&allocator_, width, integers, sixteen_bit);
    allocator_.finish_reservations();
    for (sample_line& line : lines_) line.create();
  }
  sample_line& operator[](size_t index) { return lines_[index]; }

 private:
  sample_allocator allocator_;
  std::vector<sample_line> lines_;
};

}  // namespace kqtest
