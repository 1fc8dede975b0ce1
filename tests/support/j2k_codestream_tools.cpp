#include "tests/support/j2k_codestream_tools.h"

#include <stdexcept>

namespace kqtest {

namespace {

constexpr uint16_t kSOC = 0xFF4F;
constexpr uint16_t kSOT = 0xFF90;
constexpr uint16_t kSOD = 0xFF93;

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

}  // namespace

size_t J2kHeaders::TilePartStart() const {
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].code == kSOT) return i;
  }
  throw std::runtime_error("no SOT segment");
}

J2kHeaders SplitJ2kHeaders(std::string_view codestream) {
  J2kHeaders headers;
  if (ReadBig(codestream, 0, 2) != kSOC) throw std::runtime_error("no SOC marker");
  headers.segments.push_back({kSOC, 0, 0, {}});
  size_t offset = 2;
  for (;;) {
    J2kSegment segment;
    segment.code = uint16_t(ReadBig(codestream, offset, 2));
    segment.offset = offset;
    if (segment.code == kSOD) {
      headers.segments.push_back(segment);
      headers.data_offset = offset + 2;
      return headers;
    }
    segment.length = ReadBig(codestream, offset + 2, 2);
    if (segment.length < 2 || offset + 2 + segment.length > codestream.size()) {
      throw std::runtime_error("marker segment runs past the code-stream");
    }
    segment.body = std::string(codestream.substr(offset + 4, segment.length - 2));
    headers.segments.push_back(std::move(segment));
    offset += 2 + headers.segments.back().length;
  }
}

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
  if (sot_position != std::string::npos && out.size() >= sot_position + 10) {
    // Psot counts the tile-part from its SOT marker to the end of its data.
    const uint32_t psot = ReadBig(out, sot_position + 6, 4);
    if (psot != 0) {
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

}  // namespace kqtest
