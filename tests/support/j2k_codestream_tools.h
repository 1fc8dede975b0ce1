// JPEG 2000 code-stream surgery for tests: splits a code-stream into its
// marker segments through the first tile-part header, and writes it back
// with segments replaced, inserted or removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kqtest {

struct J2kSegment {
  uint16_t code = 0;
  size_t offset = 0;  // of the marker code in the code-stream
  size_t length = 0;  // the segment's length field (0 for SOC and SOD)
  std::string body;   // the bytes after the length field
};

struct J2kHeaders {
  // SOC, the main header, SOT, the first tile-part header and SOD, in order.
  std::vector<J2kSegment> segments;
  size_t data_offset = 0;  // first byte after SOD

  // Index of the SOT segment in `segments`.
  size_t TilePartStart() const;
};

// Throws std::runtime_error when the headers are cut short or malformed.
J2kHeaders SplitJ2kHeaders(std::string_view codestream);

// `headers.segments` (as edited) followed by the code-stream from
// `headers.data_offset` on. The SOT's tile-part length follows the change
// in size of the tile-part header.
std::string JoinJ2kHeaders(const J2kHeaders& headers, std::string_view codestream);

// One segment as it stands in a code-stream: marker, length and body.
std::string J2kSegmentBytes(const J2kSegment& segment);

}  // namespace kqtest
