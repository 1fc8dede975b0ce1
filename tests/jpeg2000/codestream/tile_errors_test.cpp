// What a damaged tile-part, packet or caller meets: one table of core
// errors, each from an encoder's stream with one field changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/codestream/packet_digest.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// The offset of the `nth` (0-based) occurrence of `bytes` from `from` on.
size_t Find(const std::string& text, const std::string& bytes, size_t from, int nth = 0) {
  // Further matches are sought from one byte past the last one, so overlapping occurrences count
  // too.
  size_t at = text.find(bytes, from);
  while (nth-- > 0) at = text.find(bytes, at + 1);
  if (at == std::string::npos) throw std::runtime_error("fixture lacks the bytes");
  return at;
}

struct Streams {
  std::string marked;    // tiles, SOP, EPH, tile-parts by resolution
  std::string coloured;  // three components, the last two sub-sampled
  std::string irreversible;
};

// The encoder runs on the first call only. The streams are held in memory, so they outlast the
// temporary directory, and the reference stays valid for every later caller.
const Streams& Fixtures() {
  static const Streams streams = [] {
    TempDir dir;
    Streams made;
    // 100 × 75 tiles cut the image into two rows of two. Two resolutions with `-TP R` give each
    // tile more than one tile-part, which the sequence and count errors need.
    made.marked = OpjCompress(dir, WriteGrayPgm(dir),
                              {"-t", "100,75", "-SOP", "-EPH", "-TP", "R", "-n", "2"});
    std::vector<std::string> options;
    const std::string raw = WriteOpjSource(dir, OpjSource::subsampled, options);
    made.coloured = OpjCompress(dir, raw, options);
    made.irreversible = OpjCompress(dir, WriteGrayPgm(dir), {"-I", "-n", "2"});
    return made;
  }();
  return streams;
}

// The open code-stream is ignored: the digest opens the bytes again by itself and reads every
// packet, so damage deep inside a tile is met.
void DigestAll(j2k_codestream&, const std::string& codestream) {
  DigestCodestream(codestream, true);
}

TEST(J2kTile, Errors) {
  const std::string& marked = Fixtures().marked;
  // Fields of a SOT segment are found by their distance from the marker: Psot, four bytes, at 6,
  // TPsot at 10 and TNsot at 11, one byte each.
  const std::vector<J2kTilePartPlace> parts = WalkJ2kTileParts(marked);
  // Searches for packet markers start here, past the main header, whose bytes could match by
  // chance.
  const size_t data = SplitJ2kHeaders(marked).data_offset;
  // The marker is sought together with its fixed length of 4, which makes a chance match less
  // likely. The sequence number Nsop follows at once, 4 bytes from the start.
  const std::string sop("\xFF\x91\x00\x04", 4);
  J2kHeaders coloured = SplitJ2kHeaders(Fixtures().coloured);
  for (J2kSegment& segment : coloured.segments) {
    // Byte 4 of a COD body follows the style, the order and the two bytes of the layer count.
    if (segment.code == kMarkerCOD) segment.body[4] = 1;  // the colour transform
  }
  J2kHeaders without_cod = SplitJ2kHeaders(Fixtures().irreversible);
  // A COD must be present here, since erasing the end iterator is undefined.
  without_cod.segments.erase(std::find_if(
      without_cod.segments.begin(), without_cod.segments.end(),
      [](const J2kSegment& segment) { return segment.code == kMarkerCOD; }));
  using Action = std::function<void(j2k_codestream&, const std::string&)>;
  // The block is closed after its first opening, so the second one fails because the block was
  // already used and not because it is still open.
  auto open_twice = [](j2k_codestream& cs, const std::string&) {
    tile_handle tile = cs.open_tile({0, 0});
    subband_handle band = tile.access_component(0).access_resolution().access_subband(1);
    band.close_code_block(band.open_code_block({0, 0}));
    band.open_code_block({0, 0});
  };
  // An action gets both the opened code-stream and its bytes, so a case can either misuse the
  // handles or read the damaged stream from scratch.
  struct Case {
    const char* name;
    std::string codestream;
    Action action;
    std::string error;
  };
  // Each damaged field keeps its width, so the offsets behind it still hold. A Psot of 5 is less
  // than the 12 bytes of the SOT segment itself. Turning the second byte of an EPH marker from
  // 0x92 into 0x93 makes it SOD, which is why the message names that marker.
  const Case cases[] = {
      {"Psot 5", ChangeJ2kField(marked, parts[0].offset + 6, 5, 4), DigestAll,
       "Corrupt SOT marker segment found in codestream: tile-part length too small."},
      {"TPsot out of order", ChangeJ2kField(marked, parts[0].offset + 10, 1, 1), DigestAll,
       "Missing or out-of-sequence tile-parts for tile number 0 in code-stream!"},
      {"two non-zero TNsot", ChangeJ2kField(marked, parts[1].offset + 11, 7, 1), DigestAll,
       "The number of tile-parts for tile number 0 is identified by different non-zero values in "
       "different SOT markers for the tile!"},
      {"out-of-sequence Nsop", ChangeJ2kField(marked, Find(marked, sop, data, 1) + 4, 9, 2),
       DigestAll,
       "Out-of-sequence SOP marker found while attempting to read a packet from the "
       "code-stream!\n\tFound sequence number 9, but expected 1.\nUse the resilient option if you "
       "would like to try to recover from this error."},
      {"missing EPH", ChangeJ2kField(marked, Find(marked, "\xFF\x92", data) + 1, 0x93, 1),
       DigestAll, "Expected to find EPH marker following packet header.  Found <SOD> instead."},
      {"colour transform over sub-sampled components",
       JoinJ2kHeaders(coloured, Fixtures().coloured), DigestAll,
       "Illegal colour transform specified when image has insufficient or incompatible colour "
       "components."},
      {"no COD in the main header", JoinJ2kHeaders(without_cod, Fixtures().irreversible),
       DigestAll,
       "The code-stream has no COD marker segment giving the coding style of a tile-component!"},
      {"a block opened twice", marked, open_twice,
       "You are permitted to open each code-block only once from an open tile before closing "
       "that tile.  If the codestream object is marked as persistent, you may re-open "
       "code-blocks only after re-opening their containing tiles."},
      {"a tile index out of range", marked,
       [](j2k_codestream& cs, const std::string&) {
         // Coordinates are given as row, then column; the rows here are 0 and 1.
         cs.open_tile({2, 0});
       },
       "Attempting to access a tile which has already been discarded or closed!"},
      {"more levels discarded than a tile can hold", marked,
       [](j2k_codestream& cs, const std::string&) {
         // Every discarded level doubles the sub-sampling, so a count of 64 would ask for a factor
         // of 2^64, which no integer here can hold. The query below stays in the action so that
         // the count would also be put to use.
         cs.apply_input_restrictions(0, 0, 64, 0, nullptr);
         RegionCoords sub_sampling;
         cs.get_component_subsampling(0, sub_sampling);
       },
       "The number of resolution levels to discard, 64, passed to "
       "`j2k_codestream::apply_input_restrictions' must lie between 0 and 32!"},
      {"a negative number of levels discarded", marked,
       [](j2k_codestream& cs, const std::string&) {
         cs.apply_input_restrictions(0, 0, -1, 0, nullptr);
         RegionCoords sub_sampling;
         cs.get_component_subsampling(0, sub_sampling);
       },
       "The number of resolution levels to discard, -1, passed to "
       "`j2k_codestream::apply_input_restrictions' must lie between 0 and 32!"},
      {"a tile opened while open", marked,
       [](j2k_codestream& cs, const std::string&) {
         // The returned handle is dropped without a close, which leaves the tile open for the
         // second call to run into.
         cs.open_tile({0, 1});
         cs.open_tile({0, 1});
       },
       "You must close a tile before you can re-open it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh code-stream, because tiles left open or used up by one action would
    // change what the next one meets. Opening must succeed, so the error can only come from the
    // action.
    OpenedCodestream opened(c.codestream, true);
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(CoreErrorOf([&] { c.action(opened.codestream, c.codestream); }), c.error);
  }
}

TEST(J2kTile, TilePartLengthsThatPointFarAway) {
  // A tile-part length that runs past the data leaves the later tiles
  // empty; lengths only ever lead forward, so nothing loops.
  const std::string& marked = Fixtures().marked;
  const std::vector<J2kTilePartPlace> parts = WalkJ2kTileParts(marked);
  const PacketDigest whole = DigestCodestream(marked, true);
  // Added in 32 bits, 0xFFFFFFF0 would step back 16 bytes and 0x80000000 would turn negative; both
  // could lead to a tile-part already read. A length of 0 means that the tile-part runs to the end
  // of the code-stream.
  for (uint32_t length : {0xFFFFFFF0u, 0x80000000u, 0u}) {
    SCOPED_TRACE(length);
    MessageCapture capture;
    const PacketDigest digest =
        DigestCodestream(ChangeJ2kField(marked, parts[1].offset + 6, length, 4), false);
    // Blocks that received no packets are still opened and counted, so only the bytes fall short
    // of the whole stream.
    EXPECT_EQ(digest.tiles, whole.tiles);
    EXPECT_EQ(digest.blocks, whole.blocks);
    EXPECT_LT(digest.bytes, whole.bytes);
  }
}

TEST(J2kTile, EveryTileOfATiledImageOpensAllItsBlocks) {
  // Tiles of one image share their parameters; each is built afresh and
  // opens every block with the passes that reading in order gives.
  TempDir dir;
  const std::string codestream =
      OpjCompress(dir, WriteGrayPgm(dir), {"-t", "64,48", "-c", "[32,32],[16,16]", "-n", "3"});
  OpenedCodestream opened(codestream, true);
  ASSERT_EQ(opened.error, "");
  MessageCapture capture;
  int64_t blocks = 0, passes = 0;
  try {
    // Tiles are opened from the last to the first, so that the earlier ones are passed over before
    // their turn comes.
    for (int ty = 3; ty >= 0; --ty) {
      for (int tx = 3; tx >= 0; --tx) {
        tile_handle tile = opened.codestream.open_tile({ty, tx});
        for (resolution_handle r = tile.access_component(0).access_resolution(); r.exists();
             r = r.access_next()) {
          // The lowest resolution has the single band 0; each higher one has bands 1 to 3.
          for (int b = r.get_res_level() ? 1 : 0; b <= (r.get_res_level() ? 3 : 0); ++b) {
            subband_handle band = r.access_subband(b);
            RegionDims valid;
            RegionCoords size;
            band.get_valid_blocks(valid, size);
            // Block indices need not start at zero in a tile, so the loops begin at the position
            // of the valid range.
            for (int y = valid.pos.y; y < valid.pos.y + valid.size.y; ++y) {
              for (int x = valid.pos.x; x < valid.pos.x + valid.size.x; ++x) {
                block_buffer* buffer = band.open_code_block({y, x});
                // The pass count is taken before the buffer goes back to the band.
                passes += buffer->passes;
                band.close_code_block(buffer);
                ++blocks;
              }
            }
          }
        }
        tile.close();
      }
    }
  } catch (int) {
    ADD_FAILURE() << capture.errors.text;
  }
  const PacketDigest in_order = DigestCodestream(codestream, true);
  EXPECT_EQ(blocks, in_order.blocks);
  EXPECT_EQ(passes, in_order.passes);
  // Without this, a reader that finds no passes at all would agree with itself.
  EXPECT_GT(passes, blocks);
}

}  // namespace
}  // namespace kqtest
