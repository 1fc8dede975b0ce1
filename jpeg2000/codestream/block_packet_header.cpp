#include "jpeg2000/codestream/block_packet_header.h"

#include <algorithm>
#include <climits>

namespace {

// Tag trees over 32-bit grids are at most 33 levels deep.
constexpr int kMaxTreeDepth = 64;

// Decodes the tree from the root down to `leaf`, each node until its value
// is known or reaches `threshold`. A node starts from its parent's value; a
// 0 bit raises the value, a 1 fixes it. Values above `limit` are an error
// caught inside the loop, so that no run of zero bits can pass it.
template <typename TooLarge>
void decode_tag_tree(block_coding_state* leaf, tag_tree_value block_coding_state::*field,
                     int32_t threshold, int32_t limit, j2k_header_in& in) {
  block_coding_state* path[kMaxTreeDepth];
  int depth = 0;
  for (block_coding_state* node = leaf; node && depth < kMaxTreeDepth; node = node->parent) {
    path[depth++] = node;
  }
  int32_t lower = 0;
  while (depth > 0) {
    tag_tree_value& node = path[--depth]->*field;
    if (!node.known && node.value < lower) node.value = lower;
    while (!node.known && node.value < threshold) {
      if (in.get_bit()) {
        node.known = true;
      } else if (++node.value > limit) {
        throw TooLarge{};
      }
    }
    lower = node.value;
  }
}

// "0" 1, "10" 2, "11xx" 3 + xx (xx < 3), "1111xxxxx" 6 + xxxxx (< 31),
// "111111111xxxxxxx" 37 + xxxxxxx.
int decode_new_passes(j2k_header_in& in) {
  if (!in.get_bit()) return 1;
  if (!in.get_bit()) return 2;
  uint32_t v = in.get_bits(2);
  if (v < 3) return 3 + int(v);
  v = in.get_bits(5);
  if (v < 31) return 6 + int(v);
  return 37 + int(in.get_bits(7));
}

// A length field may be wider than any legal value (Lblock grows to 255):
// it is read in pieces, and leading zeros stay legal. No segment is longer
// than the bytes left for the packet body.
uint32_t decode_segment_length(j2k_header_in& in, int bits, uint32_t byte_bound) {
  uint64_t value = 0;
  while (bits > 0) {
    const int piece = std::min(bits, 16);
    value = (value << piece) | in.get_bits(piece);
    if (value > byte_bound) throw unreasonable_header_value{};
    bits -= piece;
  }
  return uint32_t(value);
}

int floor_log2(int value) {
  int n = 0;
  while (value >>= 1) ++n;
  return n;
}

// Passes in the next codeword segment, `passes` having been coded before it.
int segment_passes(uint8_t modes, int passes, int remaining) {
  if (modes & kModeTerminateEachPass) return 1;
  if (modes & kModeBypass) {
    // Ten passes of arithmetic coding, then raw significance and refinement
    // pairs between single arithmetic cleanup passes.
    if (passes < 10) return std::min(remaining, 10 - passes);
    return std::min(remaining, (passes - 10) % 3 == 0 ? 2 : 1);
  }
  return remaining;
}

}  // namespace

uint32_t decode_block_packet_header(block_coding_state* block, j2k_header_in& in,
                                    buffer_server* server, int layer, uint32_t byte_bound) {
  if (block->lblock > 0) {
    if (!in.get_bit()) return 0;
  } else {
    decode_tag_tree<unreasonable_header_value>(block, &block_coding_state::inclusion, layer + 1,
                                               INT32_MAX, in);
    if (!block->inclusion.known) return 0;
    if (block->inclusion.value != layer) throw illegal_inclusion_value{};
    decode_tag_tree<too_many_missing_msbs>(block, &block_coding_state::missing_msbs, INT32_MAX,
                                           kMaxMissingMsbs, in);
    block->lblock = 3;
    block->passes_so_far = 0;
  }
  const bool keep = !block->thrown_away;
  if (keep) block->records.append_u16(server, uint16_t(layer));

  // Passes beyond the block's magnitude planes are legal: the block buffer
  // leaves them out.
  int remaining = decode_new_passes(in);
  while (in.get_bit()) {
    if (block->lblock >= 255) throw unreasonable_header_value{};
    ++block->lblock;
  }
  uint32_t packet_bytes = 0;
  while (remaining > 0) {
    const int passes = segment_passes(block->modes, block->passes_so_far, remaining);
    const uint32_t length =
        decode_segment_length(in, block->lblock + floor_log2(passes), byte_bound);
    if (length > byte_bound - packet_bytes) throw unreasonable_header_value{};
    packet_bytes += length;
    remaining -= passes;
    block->passes_so_far += passes;
    if (keep) {
      const uint32_t field = length | (remaining > 0 ? kMoreSegments : 0);
      block->records.append_u16(server, uint16_t(field >> 16));
      block->records.append_u16(server, uint16_t(field));
      block->records.append_byte(server, uint8_t(passes));
    }
  }
  return packet_bytes;
}

bool read_block_body(block_coding_state* block, codestream_input& input, buffer_server* server,
                     uint32_t count) {
  uint8_t piece[256];
  while (count > 0) {
    const int wanted = int(std::min<uint32_t>(count, sizeof(piece)));
    const int got = input.read(piece, wanted);
    if (got <= 0) return false;
    if (!block->thrown_away) {
      block->records.append(server, piece, got);
      block->total_bytes += uint32_t(got);
    }
    count -= uint32_t(got);
  }
  return true;
}
