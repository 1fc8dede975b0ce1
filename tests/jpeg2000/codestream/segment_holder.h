// A marker reader that holds one segment, read from its bytes as the
// code-stream would, for the tests of what takes segments from a reader.
#pragma once

#include <string>

#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/source_input.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {

class SegmentHolder {
 public:
  SegmentHolder(uint16_t code, const std::string& body)
      : source_(J2kMarkerSegment(code, body), false), input_(&source_), reader_(&input_) {
    read_ = reader_.read(false, false);
  }
  bool read() const { return read_; }
  const marker_reader& reader() const { return reader_; }

 private:
  j2k_memory_source source_;
  source_input input_;
  marker_reader reader_;
  bool read_ = false;
};

}  // namespace kqtest
