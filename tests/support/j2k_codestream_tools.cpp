/*
 * Takes JPEG 2000 code-streams apart into marker segments, edits them and puts them together
 * again, and builds small headers and tile-parts from scratch. SplitJ2kHeaders reads the main
 * header and the first tile-part's header in one run; callers may change the segments and pass
 * them to JoinJ2kHeaders with the same code-stream, which supplies the data. Offsets count from
 * the start of the code-stream, and numbers are big-endian. The functions that change a
 * tile-part's size also correct Psot, the length in its SOT segment, unless it is zero.
 */
#include "tests/support/j2k_codestream_tools.h"

#include <stdexcept>

namespace kqtest {

namespace {

constexpr uint16_t kSOC = 0xFF4F;
constexpr uint16_t kSOT = 0xFF90;
constexpr uint16_t kSOD = 0xFF93;
constexpr uint16_t kEOC = 0xFFD9;
constexpr uint16_t kSIZ = 0xFF51;
constexpr uint16_t kCOD = 0xFF52;
constexpr uint16_t kQCD = 0xFF5C;
constexpr uint16_t kTLM = 0xFF55;

// Throws rather than reading past the end. The cast to uint8_t stops bytes of 0x80 and above from
// being sign-extended into the value.
uint32_t ReadBig(std::string_view bytes, size_t offset, int count) {
  if (offset + size_t(count) > bytes.size()) {
    throw std::runtime_error("code-stream ends inside its headers");
  }
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | uint8_t(bytes[offset + size_t(i)]);
  return value;
}

void PutBig(std::string& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(char(uint8_t(value >> (8 * i))));
}

// Reads the segments from `offset` through SOD into `headers`.
void ReadSegmentsThroughSod(std::string_view codestream, size_t offset, J2kHeaders& headers) {
  for (;;) {
    J2kSegment segment;
    segment.code = uint16_t(ReadBig(codestream, offset, 2));
    segment.offset = offset;
    // SOD has no length field; the tile-part's data follows its two marker bytes directly.
    if (segment.code == kSOD) {
      headers.segments.push_back(segment);
      headers.data_offset = offset + 2;
      return;
    }
    segment.length = ReadBig(codestream, offset + 2, 2);
    // The length counts its own two bytes but not the marker. A SOT segment has length 10: 8 bytes
    // of body, and the next marker 12 bytes on. A length below 2 would make the subtraction below
    // wrap round.
    if (segment.length < 2 || offset + 2 + segment.length > codestream.size()) {
      throw std::runtime_error("marker segment runs past the code-stream");
    }
    segment.body = std::string(codestream.substr(offset + 4, segment.length - 2));
    headers.segments.push_back(std::move(segment));
    offset += 2 + headers.segments.back().length;
  }
}

}  // namespace

// Returns an index into `segments`, not a byte offset.
size_t J2kHeaders::TilePartStart() const {
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].code == kSOT) return i;
  }
  throw std::runtime_error("no SOT segment");
}

J2kHeaders SplitJ2kHeaders(std::string_view codestream) {
  J2kHeaders headers;
  if (ReadBig(codestream, 0, 2) != kSOC) throw std::runtime_error("no SOC marker");
  // SOC has no length field either, so it is stored by hand and reading starts after it, at byte
  // 2. Keeping it in the list lets JoinJ2kHeaders write it back.
  headers.segments.push_back({kSOC, 0, 0, {}});
  ReadSegmentsThroughSod(codestream, 2, headers);
  return headers;
}

J2kHeaders SplitJ2kTilePartHeader(std::string_view codestream, const J2kTilePartPlace& place) {
  J2kHeaders headers;
  ReadSegmentsThroughSod(codestream, place.offset, headers);
  return headers;
}

std::vector<uint32_t> J2kPltLengths(std::string_view body) {
  std::vector<uint32_t> lengths;
  uint32_t length = 0;
  // Byte 0 is the segment's index, not a length. Each later byte adds seven bits, and a set high
  // bit means that more follow: 0x81 0x00 gives 1 * 128 + 0 = 128. A length left unfinished at the
  // end is not returned.
  for (size_t n = 1; n < body.size(); ++n) {
    length = length << 7 | (uint8_t(body[n]) & 0x7F);
    if (!(uint8_t(body[n]) & 0x80)) {
      lengths.push_back(length);
      length = 0;
    }
  }
  return lengths;
}

// The length is computed from the body and segment.length is ignored, so a caller that edits a
// body need not update it.
std::string J2kSegmentBytes(const J2kSegment& segment) {
  std::string out;
  PutBig(out, segment.code, 2);
  if (segment.code == kSOC || segment.code == kSOD) return out;
  PutBig(out, uint32_t(segment.body.size() + 2), 2);
  return out + segment.body;
}

std::string JoinJ2kHeaders(const J2kHeaders& headers, std::string_view codestream) {
  std::string out;
  size_t sot_position = std::string::npos;
  size_t tile_part_start = 0;
  for (const J2kSegment& segment : headers.segments) {
    if (segment.code == kSOT) {
      sot_position = out.size();
      tile_part_start = out.size();
    }
    out += J2kSegmentBytes(segment);
  }
  // Psot lies 6 bytes after the SOT marker's start and takes 4, hence the 10.
  if (sot_position != std::string::npos && out.size() >= sot_position + 10) {
    // Psot counts the tile-part from its SOT marker to the end of its data.
    const uint32_t psot = ReadBig(out, sot_position + 6, 4);
    // Zero means that the tile-part runs to the end of the code-stream, which stays true whatever
    // its header's size.
    if (psot != 0) {
      // Taking the old header's size from the old Psot leaves the data's size, to which the new
      // header's size is added. With Psot 114 and a 14-byte header there are 100 data bytes; a
      // 6-byte segment added before SOD makes the header 20 and Psot 120.
      const size_t data =
          psot - (headers.data_offset - headers.segments[headers.TilePartStart()].offset);
      const uint32_t fixed = uint32_t(out.size() - tile_part_start + data);
      for (int i = 0; i < 4; ++i)
        out[sot_position + 6 + size_t(i)] = char(uint8_t(fixed >> (24 - 8 * i)));
    }
  }
  out.append(codestream.substr(headers.data_offset));
  return out;
}

std::string J2kMarkerSegment(uint16_t code, std::string_view body) {
  J2kSegment segment;
  segment.code = code;
  segment.body = std::string(body);
  return J2kSegmentBytes(segment);
}

std::string J2kMainHeader(std::string_view siz_body, uint8_t order, uint16_t layers,
                          uint8_t levels) {
  std::string cod;
  cod.push_back(0);  // Scod: no precincts, SOP or EPH
  cod.push_back(char(order));
  PutBig(cod, layers, 2);
  cod.push_back(0);  // no component transform
  cod.push_back(char(levels));
  // Block sizes are stored as exponents less two: 4 stands for 2 to the power 6, or 64.
  cod += std::string{4, 4, 0, 1};  // 64 x 64 blocks, no modes, reversible 5/3
  std::string qcd(1, char(0x40));  // no quantisation, two guard bits
  // One byte per sub-band, three for each level and one for the lowest: two levels give 7. The
  // exponent 10 sits in the upper five bits.
  for (int band = 0; band < 3 * levels + 1; ++band) qcd.push_back(char(10 << 3));
  std::string out;
  PutBig(out, kSOC, 2);
  return out + J2kMarkerSegment(kSIZ, siz_body) + J2kMarkerSegment(kCOD, cod) +
         J2kMarkerSegment(kQCD, qcd);
}

std::string J2kTilePart(uint16_t tile, uint8_t part, uint8_t parts, std::string_view data,
                        bool to_end) {
  std::string sot;
  PutBig(sot, tile, 2);
  // 14 is the 12-byte SOT segment plus the SOD marker, so 100 bytes of data give 114.
  PutBig(sot, to_end ? 0 : uint32_t(14 + data.size()), 4);
  sot.push_back(char(part));
  sot.push_back(char(parts));
  std::string out = J2kMarkerSegment(kSOT, sot);
  PutBig(out, kSOD, 2);
  return out.append(data);
}

std::vector<J2kTilePartPlace> WalkJ2kTileParts(std::string_view codestream) {
  std::vector<J2kTilePartPlace> places;
  const J2kHeaders headers = SplitJ2kHeaders(codestream);
  size_t offset = headers.segments[headers.TilePartStart()].offset;
  // Follows the chain of lengths from the first SOT: each Psot leads to the next tile-part. Twelve
  // bytes are one whole SOT segment. The walk ends at anything that is not SOT, and after a zero
  // length, which gives no next position.
  while (offset + 12 <= codestream.size() && ReadBig(codestream, offset, 2) == kSOT) {
    J2kTilePartPlace place{offset, uint16_t(ReadBig(codestream, offset + 4, 2)),
                           ReadBig(codestream, offset + 6, 4)};
    places.push_back(place);
    if (place.length == 0) break;
    offset += place.length;
    if (offset + 2 <= codestream.size() && ReadBig(codestream, offset, 2) == kEOC) break;
  }
  return places;
}

// The bytes land at the end of the main header, outside every tile-part, so no Psot has to change.
std::string InsertBeforeFirstSot(std::string_view codestream, std::string_view bytes) {
  const J2kHeaders headers = SplitJ2kHeaders(codestream);
  const size_t at = headers.segments[headers.TilePartStart()].offset;
  return std::string(codestream.substr(0, at)).append(bytes).append(codestream.substr(at));
}

std::string InsertBeforeFirstSod(std::string_view codestream, std::string_view bytes) {
  const J2kHeaders headers = SplitJ2kHeaders(codestream);
  // The last segment read is always SOD, so the bytes become the end of the first tile-part's
  // header and count towards its Psot. SOT lies before the insertion, so its offset still holds in
  // the new string.
  const size_t at = headers.segments.back().offset;
  std::string out =
      std::string(codestream.substr(0, at)).append(bytes).append(codestream.substr(at));
  const size_t sot = headers.segments[headers.TilePartStart()].offset;
  const uint32_t psot = ReadBig(out, sot + 6, 4);
  return psot ? ChangeJ2kField(out, sot + 6, psot + uint32_t(bytes.size()), 4) : out;
}

std::string J2kTlmSegment(const std::vector<J2kTilePartPlace>& places) {
  // Segment index 0, then the byte that announces the entry layout written below: two bytes of
  // tile index and four of length.
  std::string body{0, 0x60};
  for (const J2kTilePartPlace& place : places) {
    PutBig(body, place.tile, 2);
    PutBig(body, place.length, 4);
  }
  return J2kMarkerSegment(kTLM, body);
}

// Overwrites in place on a copy, so the size and all other offsets stay the same. Bits of the
// value above `count` bytes are dropped.
std::string ChangeJ2kField(std::string_view codestream, size_t offset, uint32_t value, int count) {
  std::string out(codestream);
  ReadBig(out, offset, count);  // throws when the field lies outside
  for (int i = 0; i < count; ++i)
    out[offset + size_t(i)] = char(uint8_t(value >> (8 * (count - 1 - i))));
  return out;
}

}  // namespace kqtest
