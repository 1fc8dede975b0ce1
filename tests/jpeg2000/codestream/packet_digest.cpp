#include "tests/jpeg2000/codestream/packet_digest.h"

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/j2k_codestream.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {

namespace {

struct Hasher {
  uint64_t value = 1469598103934665603ull;
  void Add(uint64_t item) {
    for (int n = 0; n < 8; ++n) {
      value ^= (item >> (8 * n)) & 0xFF;
      value *= 1099511628211ull;
    }
  }
};

struct CodestreamCloser {
  ~CodestreamCloser() { codestream.close(); }
  j2k_codestream& codestream;
};

void DigestBand(const subband_handle& band, bool layers, PacketDigest& digest, Hasher& hash) {
  RegionDims blocks;
  RegionCoords size;
  band.get_valid_blocks(blocks, size);
  for (int y = blocks.pos.y; y < blocks.pos.y + blocks.size.y; ++y) {
    for (int x = blocks.pos.x; x < blocks.pos.x + blocks.size.x; ++x) {
      block_buffer* buffer = band.open_code_block({y, x});
      ++digest.blocks;
      hash.Add(uint64_t(y) << 32 | uint32_t(x));
      hash.Add(uint64_t(buffer->missing_msbs));
      hash.Add(uint64_t(buffer->passes));
      uint64_t bytes = 0;
      for (int p = 0; p < buffer->passes; ++p) {
        hash.Add(buffer->pass_lengths[uint64_t(p)]);
        if (layers) hash.Add(buffer->pass_slopes[uint64_t(p)]);
        bytes += buffer->pass_lengths[uint64_t(p)];
      }
      for (uint64_t n = 0; n < bytes; ++n) hash.Add(buffer->bytes[n]);
      digest.passes += buffer->passes;
      digest.bytes += int64_t(bytes);
      band.close_code_block(buffer);
    }
  }
}

}  // namespace

PacketDigest DigestCodestream(const std::string& codestream, bool seekable, bool layers) {
  j2k_memory_source source(codestream, seekable);
  j2k_codestream stream;
  CodestreamCloser closer{stream};
  stream.open_input(&source);
  PacketDigest digest;
  Hasher hash;
  RegionDims tiles;
  stream.get_tile_range(tiles);
  for (int ty = tiles.pos.y; ty < tiles.pos.y + tiles.size.y; ++ty) {
    for (int tx = tiles.pos.x; tx < tiles.pos.x + tiles.size.x; ++tx) {
      tile_handle tile = stream.open_tile({ty, tx});
      ++digest.tiles;
      hash.Add(uint64_t(ty) << 32 | uint32_t(tx));
      for (int c = 0; c < tile.get_num_components(); ++c) {
        for (resolution_handle r = tile.access_component(c).access_resolution(); r.exists();
             r = r.access_next()) {
          for (int b = r.get_res_level() == 0 ? 0 : 1; b <= (r.get_res_level() == 0 ? 0 : 3); ++b) {
            hash.Add(uint64_t(c) << 16 | uint64_t(r.get_res_level()) << 8 | uint64_t(b));
            DigestBand(r.access_subband(b), layers, digest, hash);
          }
        }
      }
      tile.close();
    }
  }
  digest.hash = hash.value;
  return digest;
}

std::string DescribeDigest(const PacketDigest& digest) {
  return std::to_string(digest.tiles) + " tiles, " + std::to_string(digest.blocks) + " blocks, " +
         std::to_string(digest.passes) + " passes, " + std::to_string(digest.bytes) +
         " bytes, hash " + std::to_string(digest.hash);
}

}  // namespace kqtest
