// Opens every tile and code-block of a code-stream and sums up what the
// packets gave each block, for comparing code-streams that hold the same
// coded data in different arrangements.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class block_buffer;

namespace kqtest {

struct PacketDigest {
  int64_t tiles = 0;
  int64_t blocks = 0;
  int64_t passes = 0;
  int64_t bytes = 0;
  // Per block: its place, missing MSBs, pass lengths, bytes and (when
  // layers count) where each layer ends.
  uint64_t hash = 0;
  bool operator==(const PacketDigest& other) const {
    return tiles == other.tiles && blocks == other.blocks && passes == other.passes &&
           bytes == other.bytes && hash == other.hash;
  }
};

// Throws the integer 1 of a core error. `layers` leaves the layer
// boundaries out of the hash when false (rate control moves them when
// marker bytes are counted).
PacketDigest DigestCodestream(const std::string& codestream, bool seekable, bool layers = true);

std::string DescribeDigest(const PacketDigest& digest);

// Each block's hash (as in the digest, layers included) by tile row and
// column, component, resolution, band and block row and column.
using BlockKey = std::array<int, 7>;
struct BlockReading {
  std::map<BlockKey, uint64_t> blocks;
  int64_t read_at_address = 0;  // blocks whose precinct was read at its PLT address
};

// What an opened block's packets gave, hashed as in the digest with layers.
uint64_t HashOfBlock(const block_buffer& buffer);

// The order in which blocks are opened: the digest's (tiles and
// components from the first, resolutions from the highest), exactly the
// reverse, or all tiles open at once, from the last, with their blocks
// taken in turn in the digest's order.
enum class OpenOrder { forward, reversed, round_robin };

// Throws the integer 1 of a core error.
BlockReading ReadBlocks(const std::string& codestream, bool seekable, OpenOrder order);

// Encoder options: `base` followed by `more`.
inline std::vector<std::string> OptionsWith(std::vector<std::string> base,
                                            const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

}  // namespace kqtest
