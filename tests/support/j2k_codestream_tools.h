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

// Writing small code-streams from fields.
std::string J2kMarkerSegment(uint16_t code, std::string_view body);
// SOC, the SIZ segment with `siz_body`, a COD for `order`, `layers` and
// `levels` of the reversible transform, and a QCD without quantisation.
std::string J2kMainHeader(std::string_view siz_body, uint8_t order = 0, uint16_t layers = 1,
                          uint8_t levels = 0);
// SOT (Psot counting the whole tile-part, or 0 when `to_end`), SOD, `data`.
std::string J2kTilePart(uint16_t tile, uint8_t part, uint8_t parts, std::string_view data,
                        bool to_end = false);

// Where a tile-part stands, found by following Psot from the first SOT.
struct J2kTilePartPlace {
  size_t offset = 0;  // of its SOT marker
  uint16_t tile = 0;
  uint32_t length = 0;  // Psot
};
// Stops at EOC, at the end, after a Psot of 0 and where a tile-part does
// not start with SOT. Throws std::runtime_error when there is no SOT.
std::vector<J2kTilePartPlace> WalkJ2kTileParts(std::string_view codestream);
// The tile-part header at `place`: SOT, its segments and SOD. Throws
// std::runtime_error when it is cut short or malformed.
J2kHeaders SplitJ2kTilePartHeader(std::string_view codestream, const J2kTilePartPlace& place);
// The packet lengths that a PLT segment's body lists after its index byte.
std::vector<uint32_t> J2kPltLengths(std::string_view body);

// Rewrites. `bytes` go in whole: a segment, or a bare code such as 0xFF30.
std::string InsertBeforeFirstSot(std::string_view codestream, std::string_view bytes);
// Into the first tile-part header, just before SOD, with Psot grown to match.
std::string InsertBeforeFirstSod(std::string_view codestream, std::string_view bytes);
// A TLM segment (Ztlm 0, 2-byte tile numbers, 4-byte lengths) for `places`.
std::string J2kTlmSegment(const std::vector<J2kTilePartPlace>& places);
// `count` big-endian bytes of `value` written at `offset`.
std::string ChangeJ2kField(std::string_view codestream, size_t offset, uint32_t value, int count);

}  // namespace kqtest
