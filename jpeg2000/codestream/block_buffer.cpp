#include "jpeg2000/codestream/block_buffer.h"

#include "jpeg2000/codestream/block_packet_header.h"

namespace {

// Passes are grown in steps, so that a block of many layers does not grow
// its arrays once per segment.
constexpr uint64_t kPassGrowth = 32;
constexpr uint64_t kByteGrowth = 4096;
constexpr int kMostSegmentsPerPacket = 164;

}  // namespace

void block_buffer::unpack(const block_coding_state& state, int apparent_layers) {
  missing_msbs = state.missing_msbs.value;
  passes = 0;
  if (state.lblock == 0) return;  // never included
  if (bytes.capacity() < uint64_t(state.total_bytes) + 2) {
    grow_bytes(uint64_t(state.total_bytes) + kByteGrowth, false);
  }
  // Segments that begin beyond the magnitude planes are skipped.
  const int64_t planes_hold = most_passes();
  layer_records::reader records(state.records);
  uint32_t bytes_left = state.total_bytes;
  uint32_t bytes_used = 0;
  uint16_t layer = 0;
  // A packet holds at most 164 new passes, so as many segments.
  uint32_t lengths[kMostSegmentsPerPacket];
  uint8_t segment_passes[kMostSegmentsPerPacket];
  while (passes < planes_hold && records.get_u16(layer) && layer < apparent_layers) {
    const int layer_start = passes;
    int segments = 0;
    bool more = true;
    while (more && segments < kMostSegmentsPerPacket) {
      uint16_t high = 0, low = 0;
      if (!records.get_u16(high) || !records.get_u16(low) ||
          !records.get(segment_passes[segments])) {
        return;
      }
      const uint32_t field = uint32_t(high) << 16 | low;
      more = (field & kMoreSegments) != 0;
      lengths[segments++] = field & ~kMoreSegments;
    }
    // The layer's body bytes follow its segments; only a cut body leaves a
    // segment short, and nothing follows that.
    for (int s = 0; s < segments; ++s) {
      const uint32_t length = lengths[s];
      if (length > bytes_left ||
          records.read(bytes.data() + bytes_used, int(length)) != int(length)) {
        return;
      }
      bytes_left -= length;
      if (passes >= planes_hold) continue;
      bytes_used += length;
      const uint64_t needed = uint64_t(passes) + segment_passes[s];
      if (pass_lengths.capacity() < needed) grow_pass_arrays(needed + kPassGrowth, true);
      for (int p = 0; p < segment_passes[s]; ++p) {
        pass_lengths[uint64_t(passes + p)] = p == 0 ? length : 0;
        pass_slopes[uint64_t(passes + p)] = 0;
      }
      passes += segment_passes[s];
    }
    if (passes > layer_start) pass_slopes[uint64_t(passes - 1)] = uint16_t(65535 - layer);
  }
}
