// Tiles, the packet sequencer and packet reading over code-streams made by
// an independent encoder: every tile and code-block is opened and what its
// packets gave is compared across orders and arrangements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/codestream/packet_digest.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::DescribeDigest;
using kqtest::DigestCodestream;
using kqtest::PacketDigest;
const auto& With = kqtest::OptionsWith;

// The flags come in the opposite order to those of DigestCodestream: layers first here, seekable
// first there. A core error, thrown as an int, becomes a test failure with its text, and the empty
// digest that is returned then fails a comparison with a real one as well.
PacketDigest Digest(const std::string& codestream, bool layers = true, bool seekable = true) {
  kqtest::MessageCapture capture;
  try {
    return DigestCodestream(codestream, seekable, layers);
  } catch (int) {
    ADD_FAILURE() << "core error: " << capture.errors.text;
  }
  return {};
}

TEST(J2kPacketDigest, EqualAcrossTheFiveOrders) {
  kqtest::TempDir dir;
  const std::string colour = kqtest::WriteColourPpm(dir);
  // The image and tile origins are moved off zero, so the first tiles are cut short and the
  // precincts do not start at tile corners. The three rates make three layers, without which the
  // place of L in an order would not matter.
  const std::vector<std::string> base = {"-t", "96,64",           "-d", "3,5", "-T", "1,2",
                                         "-c", "[64,64],[32,32]", "-n", "4",   "-r", "40,20,1"};
  const PacketDigest reference =
      Digest(kqtest::OpjCompress(dir, colour, With(base, {"-p", "LRCP"})));
  EXPECT_EQ(reference.tiles, 9);
  // A floor on the bytes keeps digests that are equal but nearly empty from passing.
  EXPECT_GT(reference.bytes, 10000);
  for (const char* order : {"RLCP", "RPCL", "PCRL", "CPRL"}) {
    SCOPED_TRACE(order);
    const std::string codestream = kqtest::OpjCompress(dir, colour, With(base, {"-p", order}));
    const PacketDigest digest = Digest(codestream);
    EXPECT_EQ(digest, reference) << DescribeDigest(digest) << " against "
                                 << DescribeDigest(reference);
    // The same stream is read again from a source that cannot seek, which must give the same
    // result.
    EXPECT_EQ(Digest(codestream, true, false), reference) << "sequential source";
  }
  // Each change lists the first resolution and component, then the ends of layers, resolutions and
  // components, which are exclusive. The first takes layer 0 of resolutions 0 to 2 in components 0
  // and 1; the second goes on over all three layers and components. Its resolution end of 5 lies
  // beyond the four that exist.
  const std::string poc = kqtest::OpjCompress(
      dir, colour, With(base, {"-p", "RPCL", "-POC", "T1=0,0,1,3,2,CPRL/T1=0,0,3,5,3,LRCP"}));
  // The encoder leaves packets out of streams with progression changes, so
  // the blocks differ from the reference; both sources must still agree.
  ASSERT_NE(poc.find("\xFF\x5F"), std::string::npos) << "no progression change was written";
  const PacketDigest changed = Digest(poc);
  EXPECT_EQ(changed.tiles, 9);
  EXPECT_GT(changed.bytes, 5000);
  EXPECT_EQ(Digest(poc, true, false), changed) << "sequential source with progression changes";
}

TEST(J2kPacketDigest, EqualWithMarkersIndexesAndTileParts) {
  kqtest::TempDir dir;
  const std::string colour = kqtest::WriteColourPpm(dir);
  const std::vector<std::string> base = {"-t", "64,64", "-c", "[32,32],[16,16]", "-n", "3"};
  const PacketDigest reference = Digest(kqtest::OpjCompress(dir, colour, base), false);
  EXPECT_EQ(reference.tiles, 12);
  const std::vector<std::vector<std::string>> arrangements = {
      {"-SOP", "-EPH"},
      {"-PLT", "-TLM"},
      {"-TP", "R"},
      {"-TP", "C", "-SOP"},
      {"-TP", "L", "-EPH", "-p", "RLCP"},
      {"-M", "63"},
  };
  for (const std::vector<std::string>& more : arrangements) {
    // Every row must hold at least two strings, since the second is read without a check.
    SCOPED_TRACE(more[0] + " " + more[1]);
    const std::string codestream = kqtest::OpjCompress(dir, colour, With(base, more));
    if (more[0] == "-M") continue;  // other coder modes code other passes
    EXPECT_EQ(Digest(codestream, false), reference);
    EXPECT_EQ(Digest(codestream, false, false), reference) << "sequential source";
  }
}

// The stream with its tile-parts rearranged: round-robin over the tiles
// (each tile's parts keep their order), or whole tiles in reverse.
std::string RearrangeTileParts(const std::string& codestream, bool interleave) {
  const std::vector<kqtest::J2kTilePartPlace> parts = kqtest::WalkJ2kTileParts(codestream);
  std::vector<std::vector<kqtest::J2kTilePartPlace>> tiles;
  for (const kqtest::J2kTilePartPlace& part : parts) {
    // The list grows by tile number and not by arrival, so tiles may first appear in any order.
    // Adding 1u keeps the sum unsigned.
    if (tiles.size() <= part.tile) tiles.resize(part.tile + 1u);
    tiles[part.tile].push_back(part);
  }
  // The main header is all that comes before the first tile-part.
  std::string out = codestream.substr(0, parts[0].offset);
  // Tile-parts can be moved whole because their length field counts from their own start and holds
  // no position in the stream.
  auto append = [&](const kqtest::J2kTilePartPlace& part) {
    out += codestream.substr(part.offset, part.length);
  };
  if (interleave) {
    // The rounds are counted on the first tile, so every tile must have as many parts as that one.
    // Two tiles of two parts come out as tile 0 part 0, tile 1 part 0, tile 0 part 1, tile 1 part
    // 1.
    for (size_t n = 0; n < tiles[0].size(); ++n) {
      for (const auto& tile : tiles) append(tile[n]);
    }
  } else {
    for (auto tile = tiles.rbegin(); tile != tiles.rend(); ++tile) {
      for (const auto& part : *tile) append(part);
    }
  }
  // The end marker belongs to no tile-part and has to be added again.
  return out + std::string("\xFF\xD9", 2);
}

TEST(J2kPacketDigest, TilePartRewritesGiveTheSameBlocks) {
  kqtest::TempDir dir;
  const std::string source = kqtest::OpjCompress(
      dir, kqtest::WriteGrayPgm(dir), {"-t", "100,75", "-TP", "R", "-n", "3", "-SOP", "-r", "9,3"});
  const std::vector<kqtest::J2kTilePartPlace> parts = kqtest::WalkJ2kTileParts(source);
  // Four tiles with equal numbers of parts give a multiple of four, as the interleaving below
  // needs.
  ASSERT_EQ(parts.size() % 4, 0u);
  ASSERT_GT(parts.size(), 8u);
  const PacketDigest reference = Digest(source);
  std::string no_counts = source;
  for (const kqtest::J2kTilePartPlace& part : parts) {
    // TNsot may be 0, which leaves the number of tile-parts unsaid. One byte replaces one byte, so
    // the offsets found in the source stay right for the changed copy.
    no_counts = kqtest::ChangeJ2kField(no_counts, part.offset + 11, 0, 1);
  }
  struct Case {
    const char* name;
    std::string codestream;
  };
  // Psot 0 is allowed on the last tile-part only, which then runs up to the end marker. The other
  // rewrites keep the parts of each tile in their order, as the numbering in TPsot demands.
  const Case cases[] = {
      {"Psot 0 on the last tile-part",
       kqtest::ChangeJ2kField(source, parts.back().offset + 6, 0, 4)},
      {"TNsot 0 everywhere", no_counts},
      {"tile-parts interleaved", RearrangeTileParts(source, true)},
      {"tiles in reverse", RearrangeTileParts(source, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Digest(c.codestream), reference);
    EXPECT_EQ(Digest(c.codestream, true, false), reference) << "sequential source";
  }
}

TEST(J2kPacketDigest, BlockCountsFollowTheGeometry) {
  // 150 × 200, five levels, 64 × 64 blocks: the highest resolution's bands
  // are 75 × 100 (2 × 2 blocks each), every lower band fits one block, and
  // the LL band adds one: 12 + 4 × 3 + 1.
  kqtest::TempDir dir;
  const std::string gray = kqtest::WriteGrayPgm(dir);
  const PacketDigest digest = Digest(kqtest::OpjCompress(dir, gray, {}));
  EXPECT_EQ(digest.tiles, 1);
  EXPECT_EQ(digest.blocks, 25);
  EXPECT_GT(digest.passes, 25);
  // Lossless: the bytes come close to the whole stream.
  const std::string lossless = kqtest::OpjCompress(dir, gray, {});
  // The rest of the stream is taken by markers and packet headers, so the block bytes must stay
  // below the full size. The product is formed before the division, in 64 bits.
  EXPECT_GT(digest.bytes, int64_t(lossless.size()) * 9 / 10);
  EXPECT_LT(digest.bytes, int64_t(lossless.size()));
}

TEST(J2kTile, TileLengthMarkersLeadStraightToATile) {
  // With TLM on a seekable source the last tile is reached without reading
  // the others; without it they are read (and kept) on the way.
  kqtest::TempDir dir;
  const std::string gray = kqtest::WriteGrayPgm(dir);
  const std::vector<std::string> base = {"-t", "64,48", "-TP", "R", "-n", "2"};
  struct Case {
    std::vector<std::string> options;
    bool seekable;
    bool others_read;
  };
  // A jump needs both the lengths from TLM and a source that can seek; the second and third cases
  // each take one of them away.
  const Case cases[] = {
      {With(base, {"-TLM"}), true, false}, {With(base, {"-TLM"}), false, true}, {base, true, true}};
  for (const Case& c : cases) {
    kqtest::OpenedCodestream opened(kqtest::OpjCompress(dir, gray, c.options), c.seekable);
    ASSERT_EQ(opened.error, "");
    tile_handle last = opened.codestream.open_tile({3, 3});
    RegionDims valid;
    subband_handle band = kqtest::TopHighBand(last, valid);
    // Opening a block requires its packets, so the last tile's data has truly been reached before
    // tile 0 is looked at.
    band.close_code_block(band.open_code_block(valid.pos));
    // A null tile means that nothing was built for tile 0, so its tile-parts were skipped.
    EXPECT_EQ(opened.codestream.state->tile_refs[0].tile != nullptr, c.others_read);
    last.close();
  }
}

TEST(J2kTile, RestrictionsLimitWhatIsRead) {
  // Three layers, two levels, 64 × 48 tiles; one level discarded, one layer
  // kept and a region across four tiles.
  kqtest::TempDir dir;
  const std::string codestream = kqtest::OpjCompress(
      dir, kqtest::WriteGrayPgm(dir), {"-t", "64,48", "-n", "3", "-r", "20,5,1", "-b", "16,16"});
  kqtest::OpenedCodestream opened(codestream, false);
  ASSERT_EQ(opened.error, "");
  // Position and size are given as row, then column. The region covers rows 40 to 69 and columns
  // 50 to 89, so it crosses the tile borders at row 48 and column 64 and touches 2 × 2 tiles.
  const RegionDims region{{40, 50}, {30, 40}};
  opened.codestream.apply_input_restrictions(0, 0, 1, 1, &region);
  kqtest::ExpectRegion(opened.TileRange(), {{0, 0}, {2, 2}});
  kqtest::MessageCapture capture;
  int64_t blocks = 0;
  try {
    for (int ty = 0; ty < 2; ++ty) {
      for (int tx = 0; tx < 2; ++tx) {
        tile_handle tile = opened.codestream.open_tile({ty, tx});
        resolution_handle top = tile.access_component(0).access_resolution();
        // Resolutions 0 to 2 exist; with one level discarded, 1 is the highest left.
        EXPECT_EQ(top.get_res_level(), 1);
        for (resolution_handle r = top; r.exists(); r = r.access_next()) {
          for (int b = r.get_res_level() ? 1 : 0; b <= (r.get_res_level() ? 3 : 0); ++b) {
            subband_handle band = r.access_subband(b);
            RegionDims valid;
            RegionCoords size;
            band.get_valid_blocks(valid, size);
            for (int y = valid.pos.y; y < valid.pos.y + valid.size.y; ++y) {
              for (int x = valid.pos.x; x < valid.pos.x + valid.size.x; ++x) {
                block_buffer* buffer = band.open_code_block({y, x});
                ++blocks;
                // The slopes lie in the buffer and are read before it is closed.
                for (int p = 0; p < buffer->passes; ++p) {
                  const uint16_t slope = buffer->pass_slopes[uint64_t(p)];
                  EXPECT_TRUE(slope == 0 || slope == 65535) << "only layer 0 is gathered";
                }
                band.close_code_block(buffer);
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
  EXPECT_GT(blocks, 4);
  // Only 4 of the 16 tiles are open, and the discarded level holds the largest bands, so fewer
  // than a quarter of the blocks remain. The digest opens the stream anew, without the
  // restrictions.
  EXPECT_LT(blocks, Digest(codestream).blocks / 4);
  EXPECT_EQ(kqtest::CoreErrorOf([&] {
              // Row 2, column 2 exists in the 4 × 4 grid but lies outside the restricted range, so
              // it is refused like a discarded tile.
              opened.codestream.open_tile({2, 2});
            }),
            "Attempting to access a tile which has already been discarded or closed!");
}

}  // namespace
