// Opens every tile and code-block of a code-stream and sums up what the
// packets gave each block, for comparing code-streams that hold the same
// coded data in different arrangements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Encoder options: `base` followed by `more`.
inline std::vector<std::string> OptionsWith(std::vector<std::string> base,
                                            const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

}  // namespace kqtest
