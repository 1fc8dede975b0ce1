// Reads the main header and first tile-part header of a code-stream into a
// parameter structure, as the code-stream does, segment by segment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/support/j2k_codestream_tools.h"

namespace kqtest {

struct DispatchedSegment {
  J2kSegment segment;
  int tile = -1;  // -1 in the main header
  int tile_part = 0;
  bool taken = false;  // what dispatch_marker_segment answered
};

struct HeaderRead {
  J2kSegment siz;
  std::unique_ptr<ParamsStructure> params;
  std::vector<DispatchedSegment> segments;
};

// Dispatches every segment but SOC, SIZ (which makes the structure), SOT and
// SOD. Throws std::runtime_error when the headers cannot be split.
HeaderRead ReadHeaders(const std::string& codestream);

// The object a dispatched segment went to, found again through the
// structure (the POC instance counts the earlier POCs of its tile).
j2k_params* ObjectOf(HeaderRead& read, size_t index);

}  // namespace kqtest
