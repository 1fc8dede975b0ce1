/*
 * Cuts each packet of a code-stream into SOP, header and body, gathers the headers into one marker
 * segment and puts the bodies back behind the rebuilt headers. SOP finds where a packet starts and
 * EPH where its header ends, so every packet needs both. The tile-part length is written last,
 * once the final size is known.
 */
#include "tests/jpeg2000/codestream/packed_header_streams.h"

#include <stdexcept>

#include "jpeg2000/codestream/marker_codes.h"
#include "tests/support/j2k_codestream_tools.h"

namespace kqtest {

std::string MovePacketHeaders(const std::string& codestream, Packed where, bool keep_sop) {
  J2kHeaders headers = SplitJ2kHeaders(codestream);
  const std::string sop("\xFF\x91\x00\x04", 4), eph("\xFF\x92", 2);
  const size_t end = codestream.rfind(std::string("\xFF\xD9", 2));
  std::string packed, bodies;
  size_t at = headers.data_offset;
  while (at < end) {
    if (codestream.compare(at, 4, sop) != 0) throw std::runtime_error("packet without SOP");
    // An SOP segment is six bytes: the four compared above and a two-byte packet number.
    if (keep_sop) bodies += codestream.substr(at, 6);
    // The EPH goes along with the header. With an SOP at 100 and its EPH at 110, header_end is 112
    // and bytes 106 to 111 are packed.
    const size_t header_end = codestream.find(eph, at + 6) + 2;
    packed += codestream.substr(at + 6, header_end - at - 6);
    size_t next = codestream.find(sop, header_end);
    // The last packet has no SOP after it, so its body runs to the EOC.
    if (next == std::string::npos || next > end) next = end;
    bodies += codestream.substr(header_end, next - header_end);
    at = next;
  }
  // The reference is used up before the inserts below, which may move the segments.
  J2kSegment& sot = headers.segments[headers.TilePartStart()];
  // Psot is the four bytes after the two-byte tile index; 0 means that the tile-part runs to the
  // EOC.
  sot.body.replace(2, 4, std::string(4, '\0'));
  std::string nppm(4, '\0');
  // Nppm is big-endian: 300 bytes of headers give 0, 0, 1, 44.
  for (int n = 0; n < 4; ++n) nppm[size_t(n)] = char(packed.size() >> (24 - 8 * n));
  auto segment = [](uint16_t code, const std::string& body) {
    J2kSegment made;
    made.code = code;
    made.body = body;
    made.length = body.size() + 2;
    return made;
  };
  // PPM belongs to the main header, so it goes in before the SOT. Packed::both passes this test
  // and the next.
  if (where != Packed::ppt) {
    headers.segments.insert(headers.segments.begin() + long(headers.TilePartStart()),
                            segment(kMarkerPPM, std::string(1, '\0') + nppm + packed));
  }
  if (where != Packed::ppm) {
    // PPT goes in before the last segment, the SOD that closes the tile-part header.
    headers.segments.insert(headers.segments.end() - 1,
                            segment(kMarkerPPT, std::string(1, '\0') + packed));
  }
  const std::string joined = JoinJ2kHeaders(headers, codestream);
  // The joined string still ends with the old packet data, which is cut off here to make room for
  // the bodies.
  const std::string header_part =
      joined.substr(0, joined.size() - (codestream.size() - headers.data_offset));
  const std::string moved = header_part + bodies + std::string("\xFF\xD9", 2);
  if (keep_sop) return moved;
  // Psot: from the SOT marker to the end of the last body.
  const size_t sot_offset = SplitJ2kHeaders(moved).segments[headers.TilePartStart()].offset;
  return ChangeJ2kField(moved, sot_offset + 6, uint32_t(moved.size() - 2 - sot_offset), 4);
}

}  // namespace kqtest
