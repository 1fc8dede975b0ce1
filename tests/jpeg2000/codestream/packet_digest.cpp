/*
 * Decodes the packets of a code-stream held in memory and boils the code-blocks down to numbers
 * that tests can compare. DigestCodestream walks tiles, components, resolutions, subbands and
 * blocks in one fixed order and folds everything into a single hash with totals. ReadBlocks gives
 * each block its own hash under a key, so that results from different opening orders can be
 * matched block by block. Both open the stream through MemoryCodestream, which closes it on every
 * way out.
 */
#include "tests/jpeg2000/codestream/packet_digest.h"

#include <algorithm>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/codestream/precinct.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {

namespace {

// Takes each item as eight bytes, lowest first, so the result doesn't depend on the machine's byte
// order. The multiplication wraps, which is well defined for unsigned values. The same items in
// another order give another hash, so callers must keep a fixed order.
struct Hasher {
  uint64_t value = 1469598103934665603ull;
  void Add(uint64_t item) {
    for (int n = 0; n < 8; ++n) {
      value ^= (item >> (8 * n)) & 0xFF;
      value *= 1099511628211ull;
    }
  }
};

// A code-stream over bytes in memory, closed in the end however it went.
struct MemoryCodestream {
  MemoryCodestream(const std::string& bytes, bool seekable) : source(bytes, seekable) {}
  ~MemoryCodestream() { stream.close(); }
  // Opening is kept out of the constructor: were open_input to throw there, the destructor would
  // not run and the stream would not be closed.
  j2k_codestream& Open() {
    stream.open_input(&source);
    return stream;
  }
  // Declared before the stream, so it is destroyed after it.
  j2k_memory_source source;
  j2k_codestream stream;
};

// Adds what the block's packets gave; answers its bytes.
uint64_t HashBlock(const block_buffer& buffer, bool layers, Hasher& hash) {
  hash.Add(uint64_t(buffer.missing_msbs));
  hash.Add(uint64_t(buffer.passes));
  const uint32_t* lengths = buffer.pass_lengths.data();
  uint64_t bytes = 0;
  // The pass lengths add up to the number of valid bytes: lengths 10, 0 and 7 mean that 17 bytes
  // are hashed, and whatever the buffer holds beyond them is left out.
  for (int p = 0; p < buffer.passes; ++p) {
    hash.Add(lengths[p]);
    // Slopes are hashed only on request, so digests made with and without `layers` can't be
    // compared.
    if (layers) hash.Add(buffer.pass_slopes.data()[p]);
    bytes += lengths[p];
  }
  for (uint64_t n = 0; n < bytes; ++n) hash.Add(buffer.bytes.data()[n]);
  return bytes;
}

void DigestBand(const subband_handle& band, bool layers, PacketDigest& digest, Hasher& hash) {
  RegionDims blocks;
  RegionCoords size;
  band.get_valid_blocks(blocks, size);
  for (int y = blocks.pos.y; y < blocks.pos.y + blocks.size.y; ++y) {
    for (int x = blocks.pos.x; x < blocks.pos.x + blocks.size.x; ++x) {
      block_buffer* buffer = band.open_code_block({y, x});
      ++digest.blocks;
      // The position is hashed too, so equal data in another block changes the result. The cast
      // keeps a negative x from spreading its sign bits over y.
      hash.Add(uint64_t(y) << 32 | uint32_t(x));
      digest.bytes += int64_t(HashBlock(*buffer, layers, hash));
      digest.passes += buffer->passes;
      // The buffer goes back to the band here, so everything needed from it is read before.
      band.close_code_block(buffer);
    }
  }
}

struct BlockPlace {
  subband_handle band;
  BlockKey key;
};

// Every valid block of the tile, in the digest's order.
std::vector<BlockPlace> BlocksOf(const tile_handle& tile, int ty, int tx) {
  std::vector<BlockPlace> places;
  for (int c = 0; c < tile.get_num_components(); ++c) {
    for (resolution_handle r = tile.access_component(c).access_resolution(); r.exists();
         r = r.access_next()) {
      const int level = r.get_res_level();
      // Resolution level 0 has the single band 0; each higher level has bands 1 to 3.
      for (int b = level == 0 ? 0 : 1; b <= (level == 0 ? 0 : 3); ++b) {
        const subband_handle band = r.access_subband(b);
        RegionDims blocks;
        RegionCoords size;
        band.get_valid_blocks(blocks, size);
        for (int y = blocks.pos.y; y < blocks.pos.y + blocks.size.y; ++y) {
          for (int x = blocks.pos.x; x < blocks.pos.x + blocks.size.x; ++x) {
            // The key runs from tile down to block, and ReadBlocks relies on y and x being its
            // entries 5 and 6.
            places.push_back({band, {ty, tx, c, level, b, y, x}});
          }
        }
      }
    }
  }
  return places;
}

}  // namespace

PacketDigest DigestCodestream(const std::string& codestream, bool seekable, bool layers) {
  MemoryCodestream opened(codestream, seekable);
  j2k_codestream& stream = opened.Open();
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
            // Marks each subband before its blocks, so one without blocks still counts. Component
            // 1, level 2, band 3 gives 0x010203.
            hash.Add(uint64_t(c) << 16 | uint64_t(r.get_res_level()) << 8 | uint64_t(b));
            DigestBand(r.access_subband(b), layers, digest, hash);
          }
        }
      }
      // Each tile is closed before the next one opens, so only one is open at a time.
      tile.close();
    }
  }
  digest.hash = hash.value;
  return digest;
}

uint64_t HashOfBlock(const block_buffer& buffer) {
  Hasher hash;
  // Slopes are included, so a block's hash also tells a difference in its layers.
  HashBlock(buffer, true, hash);
  return hash.value;
}

BlockReading ReadBlocks(const std::string& codestream, bool seekable, OpenOrder order) {
  MemoryCodestream opened(codestream, seekable);
  j2k_codestream& stream = opened.Open();
  BlockReading reading;
  auto read = [&](const BlockPlace& place) {
    block_buffer* buffer = place.band.open_code_block({place.key[5], place.key[6]});
    // Counts blocks, not precincts: each block whose precinct slot is addressed adds one. It is
    // checked while the block is open.
    if (buffer->precinct_record && buffer->precinct_record->slot->addressed()) {
      ++reading.read_at_address;
    }
    // Keyed by place, so the order of reading leaves no trace in the result.
    reading.blocks[place.key] = HashOfBlock(*buffer);
    place.band.close_code_block(buffer);
  };
  RegionDims range;
  stream.get_tile_range(range);
  std::vector<RegionCoords> indices;
  for (int ty = range.pos.y; ty < range.pos.y + range.size.y; ++ty) {
    for (int tx = range.pos.x; tx < range.pos.x + range.size.x; ++tx) indices.push_back({ty, tx});
  }
  // Every order but forward takes the tiles from last to first; only `reversed` turns round the
  // blocks within each tile as well.
  if (order != OpenOrder::forward) std::reverse(indices.begin(), indices.end());
  std::vector<tile_handle> tiles;
  std::vector<std::vector<BlockPlace>> places;
  for (const RegionCoords& index : indices) {
    tiles.push_back(stream.open_tile(index));
    places.push_back(BlocksOf(tiles.back(), index.y, index.x));
    if (order == OpenOrder::reversed) std::reverse(places.back().begin(), places.back().end());
    // The tile stays open here, since the subband handles collected from it are used in the loop
    // further down.
    if (order == OpenOrder::round_robin) continue;
    for (const BlockPlace& place : places.back()) read(place);
    tiles.back().close();
  }
  if (order != OpenOrder::round_robin) return reading;
  // Tiles may differ in their number of blocks, so the rounds go up to the longest list and the
  // shorter ones drop out. Lists of 3 and 1 are read as first, second, first, first.
  size_t most = 0;
  for (const auto& list : places) most = std::max(most, list.size());
  for (size_t n = 0; n < most; ++n) {
    for (const auto& list : places) {
      if (n < list.size()) read(list[n]);
    }
  }
  // Tiles are closed only after the last round, when no block of theirs is left to read.
  for (tile_handle& tile : tiles) tile.close();
  return reading;
}

std::string DescribeDigest(const PacketDigest& digest) {
  return std::to_string(digest.tiles) + " tiles, " + std::to_string(digest.blocks) + " blocks, " +
         std::to_string(digest.passes) + " passes, " + std::to_string(digest.bytes) +
         " bytes, hash " + std::to_string(digest.hash);
}

}  // namespace kqtest
