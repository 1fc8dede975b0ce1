/*
 * Replays the header segments of a code-stream, in their order, into a parameter structure and
 * records which were taken. The first SIZ builds the structure, so another segment ahead of it is
 * an error, and each SOT sets the tile and tile-part that the segments after it are dispatched
 * with. ObjectOf later uses these records to find the object that a segment went to.
 */
#include "tests/jpeg2000/header_reader.h"

#include <stdexcept>

#include "jpeg2000/params/poc_params.h"

namespace kqtest {

namespace {

constexpr uint16_t kSOC = 0xFF4F;
constexpr uint16_t kSOT = 0xFF90;
constexpr uint16_t kSOD = 0xFF93;

}  // namespace

HeaderRead ReadHeaders(const std::string& codestream) {
  const J2kHeaders headers = SplitJ2kHeaders(codestream);
  HeaderRead read;
  int tile = -1;
  int tile_part = 0;
  for (const J2kSegment& segment : headers.segments) {
    if (segment.code == kSOC || segment.code == kSOD) continue;
    // A second SIZ does not rebuild the structure but is dispatched like other segments. The -1
    // has the tile count worked out from the SIZ geometry.
    if (segment.code == kMarkerSIZ && !read.params) {
      read.siz = segment;
      read.params = std::make_unique<ParamsStructure>(segment.body, -1);
      continue;
    }
    if (segment.code == kSOT) {
      if (segment.body.size() < 8) throw std::runtime_error("short SOT");
      // The tile index is two bytes, high byte first: 01 02 is tile 258.
      tile = (uint8_t(segment.body[0]) << 8) | uint8_t(segment.body[1]);
      tile_part = uint8_t(segment.body[6]);
      continue;
    }
    if (!read.params) throw std::runtime_error("no SIZ segment first");
    DispatchedSegment dispatched{segment, tile, tile_part, false};
    dispatched.taken = read.params->Dispatch(segment.code, segment.body, tile, tile_part);
    read.segments.push_back(std::move(dispatched));
  }
  return read;
}

// Asks the clusters in turn which one accepts the segment, which also yields its component; null
// when none does.
j2k_params* ObjectOf(HeaderRead& read, size_t index) {
  const DispatchedSegment& target = read.segments[index];
  const J2kSegment& segment = target.segment;
  const auto* body = reinterpret_cast<const uint8_t*>(segment.body.data());
  for (int position = 1;; ++position) {
    j2k_params* cluster = read.params->siz->access_cluster(position);
    if (!cluster) return nullptr;
    int component = -1;
    if (!cluster->accepts_marker_segment(segment.code, int(segment.body.size()), body, component)) {
      continue;
    }
    int instance = 0;
    // The third POC taken in a tile has instance 2; other kinds of segment keep instance 0.
    for (size_t i = 0; i < index && segment.code == kMarkerPOC; ++i) {
      instance += read.segments[i].segment.code == kMarkerPOC && read.segments[i].taken &&
                  read.segments[i].tile == target.tile;
    }
    return cluster->access_unique(target.tile, component, instance);
  }
}

}  // namespace kqtest
