/*
 * Builds small code-streams byte by byte, opens them through j2k_codestream and checks what the
 * resulting state reports. SizFields describes the SIZ segment, Stream() turns it into a whole
 * code-stream, and a memory source feeds the bytes to open_input(). Core errors and warnings come
 * back as text through CoreErrorOf() and WarningsOf() and are compared with the expected wording.
 * The state outlives a failed open, so tests holding a bare j2k_codestream close it themselves,
 * while OpenedCodestream closes in its destructor. The last test also sets the state's tile fields
 * directly to reach refusals that depend on tile access.
 */
#include "jpeg2000/codestream/codestream_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jpeg2000/codestream/comment_text.h"
#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {
namespace {

// With 1 x 1 tiles the tile count equals width times height, so callers pick a count through the
// image size. Each component gets an Ssiz of 7, which stands for unsigned 8-bit samples.
SizFields OneSampleTiles(uint32_t width, uint32_t height, size_t components = 1) {
  SizFields f;
  f.width = width;
  f.height = height;
  f.tile_width = f.tile_height = 1;
  f.ssiz.assign(components, 7);
  return f;
}

// `extra` lands between the main header's own segments and the first tile-part, so marker segments
// passed in it still belong to the main header.
std::string Stream(const SizFields& f, const std::string& extra = "") {
  return J2kMainHeader(SizBody(f)) + extra + J2kTilePart(0, 0, 1, "data");
}

TEST(J2kCodestreamState, RefusesBadMainHeaders) {
  // The image starts at 0 by default, so a tile origin of 5 lies beyond its first sample.
  SizFields tile_origin_past_image;
  tile_origin_past_image.tile_x_origin = tile_origin_past_image.tile_y_origin = 5;
  // `width` is the right edge on the canvas, not an extent. The default edge is 200, so an origin
  // of 200 leaves no columns.
  SizFields empty_image;
  empty_image.x_origin = 200;
  // The SIZ parameters refuse these before the geometry is worked out.
  constexpr char kIllegalCanvas[] =
      "Problems trying to finalize SIZ information. Illegal tile origin coordinates.";
  // 256 x 257 gives 65792 tiles, just past the limit. 65536 x 65536 gives 2^32, a product that
  // would wrap to 0 in 32 bits and pass for a small count.
  constexpr char kTooManyTiles[] =
      "Maximum number of allowable tiles is 65535 for any JPEG2000 code-stream.  You have "
      "managed to exceed this number!!";
  constexpr char kTooManyEntries[] =
      "Code-stream has too many tiles and components for this decoder.";
  // 6400 samples in tiles of 100 make 64 tiles, and 64 * 16383 = 1048512 tile-components.
  // OpensLegalCorners opens the same layout with 63 tiles.
  SizFields wide_tiles = OneSampleTiles(64 * 100, 1, 16383);
  wide_tiles.tile_width = 100;
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // the start of its text
  };
  // The "no SOC" bytes swap the first two bytes of a good stream for another marker code. In the
  // last case the stray 0x12 stands where a marker's 0xFF is due.
  const std::vector<Case> cases = {
      {"no SOC", ByteString({0xFF, 0x51}) + Stream({}).substr(2),
       "Code-stream must start with an SOC marker!"},
      {"empty", "", "Code-stream must start with an SOC marker!"},
      {"no SIZ", ByteString({0xFF, 0x4F}) + J2kMarkerSegment(kMarkerCOM, "ab"),
       "Code-stream must contain a valid SIZ marker segment, immediately after the SOC marker!"},
      {"tile origin past the image", Stream(tile_origin_past_image), kIllegalCanvas},
      {"empty image", Stream(empty_image), kIllegalCanvas},
      {"257 x 256 one-sample tiles", Stream(OneSampleTiles(256, 257)), kTooManyTiles},
      {"65536 x 65536 one-sample tiles", Stream(OneSampleTiles(65536, 65536)), kTooManyTiles},
      {"65535 tiles of 16 components", Stream(OneSampleTiles(65535, 1, 16)), kTooManyEntries},
      {"64 tiles of 16383 components", Stream(wide_tiles), kTooManyEntries},
      {"data inside the main header",
       J2kMainHeader(SizBody({})) + "\x12" + J2kTilePart(0, 0, 1, ""),
       "Main code-stream header appears corrupt!"},
  };
  for (const Case& c : cases) {
    for (bool seekable : {false, true}) {
      SCOPED_TRACE(c.name);
      j2k_memory_source source(c.bytes, seekable);
      j2k_codestream codestream;
      const std::string error = CoreErrorOf([&] { codestream.open_input(&source); });
      EXPECT_EQ(error.substr(0, strlen(c.error)), c.error);
      EXPECT_TRUE(codestream.exists());  // an error leaves the state for close
      codestream.close();
      EXPECT_FALSE(codestream.exists());
    }
  }
  // Kept out of the table because the refusal depends on the kind of source: this one caches, and
  // the same PPM segment is accepted from a plain memory source further down.
  j2k_caching_memory_source cache(
      Stream({}, J2kMarkerSegment(kMarkerPPM, ByteString({0, 0, 0, 0, 0}))), {}, {});
  j2k_codestream codestream;
  EXPECT_EQ(CoreErrorOf([&] { codestream.open_input(&cache); }),
            "You cannot use PPM or PPT marker segments (packed packet headers) with cached "
            "compressed data sources.");
  codestream.close();
}

TEST(J2kCodestreamState, OpensLegalCorners) {
  // Origin 9 and edge 10 leave the single sample at (9, 9), which the one 10 x 10 tile from 0
  // covers.
  SizFields one_sample;
  one_sample.width = one_sample.height = 10;
  one_sample.x_origin = one_sample.y_origin = 9;
  one_sample.tile_width = one_sample.tile_height = 10;
  // 63 tiles of 16383 components make 1032129 tile-components, one tile short of the refused
  // layout.
  SizFields narrow_tiles = OneSampleTiles(63 * 100, 1, 16383);
  narrow_tiles.tile_width = 100;
  struct Case {
    const char* name;
    std::string bytes;
    // Sizes are height before width, so a 65535 x 1 image reads as {1, 65535}.
    RegionDims image, tiles;  // image region, tile range
    int components;
  };
  const std::vector<Case> cases = {
      {"1 x 1 image in one tile", Stream(one_sample), {{9, 9}, {1, 1}}, {{0, 0}, {1, 1}}, 3},
      {"65535 x 1 one-sample tiles",
       Stream(OneSampleTiles(65535, 1, 15)),
       {{0, 0}, {1, 65535}},
       {{0, 0}, {1, 65535}},
       15},
      {"63 tiles of 16383 components",
       Stream(narrow_tiles),
       {{0, 0}, {1, 6300}},
       {{0, 0}, {1, 63}},
       16383},
      {"a header with no SOT",
       J2kMainHeader(SizBody({})),
       {{0, 0}, {150, 200}},
       {{0, 0}, {1, 1}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedCodestream opened(c.bytes, true);
    ASSERT_EQ(opened.error, "");
    ExpectRegion(opened.Region(-1), c.image);
    ExpectRegion(opened.TileRange(), c.tiles);
    EXPECT_EQ(opened.codestream.get_component_count(), c.components);
  }
}

// An Rsiz of 1 claims profile 0, which the streams then break. The first stream carries a PPM
// segment besides its wrong tile size, yet a single warning is expected.
TEST(J2kCodestreamState, WarnsOfProfileViolationsOnce) {
  SizFields tiled;
  tiled.rsiz = 1;  // profile 0
  tiled.tile_width = tiled.tile_height = 64;
  SizFields shifted;
  shifted.rsiz = 1;
  shifted.x_origin = 3;
  const std::string ppm = J2kMarkerSegment(kMarkerPPM, ByteString({0, 0, 0, 0, 0}));
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"profile 0 with 64 x 64 tiles and PPM",
       Stream(tiled, ppm),
       {"Profile violation detected (code-stream is technically illegal).  Profile-0 "
        "code-streams must either be untiled or else the tile dimensions must be exactly "
        "128x128.  Try setting \"Sprofile\" to 1 or 2 or avoid using tiles."}},
      {"profile 0 with an image origin",
       Stream(shifted),
       {"Profile violation detected (code-stream is technically illegal).  Profile-0 "
        "code-streams must have image and tiling origins (anchor points) set to zero.  Try "
        "setting \"Sprofile\" to 1 or 2."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    j2k_memory_source source(c.bytes, false);
    j2k_codestream codestream;
    // The whole list is compared, so a second warning fails the test as surely as a missing one.
    EXPECT_EQ(WarningsOf([&] { codestream.open_input(&source); }), c.warnings);
    // The broken claim is given up: after the warning the state holds profile 3 in place of 0.
    EXPECT_EQ(codestream.state->profile, 3);
    codestream.close();
  }
}

TEST(J2kCodestreamState, DropsTheTileIndexBesidePackedHeaders) {
  // One TLM entry with a 32-bit length and no tile number. Its 18 bytes are the tile-part Stream()
  // adds: 12 for SOT, 2 for SOD and 4 for "data".
  const std::string tlm = J2kMarkerSegment(kMarkerTLM, ByteString({0, 0x40, 0, 0, 0, 18}));
  const std::string ppm = J2kMarkerSegment(kMarkerPPM, ByteString({0, 0, 0, 0, 0}));
  // TLM comes before PPM here, so the index has to go even when its marker was met first.
  j2k_memory_source source(Stream({}, tlm + ppm), true);
  j2k_codestream codestream;
  EXPECT_EQ(WarningsOf([&] { codestream.open_input(&source); }),
            std::vector<std::string>{
                "Dynamic indexing of tile-parts, whether by TLM (tile-part length) marker "
                "segments or otherwise, cannot be used by the current implementation when PPM "
                "(packed packet header) marker segments are also used."});
  EXPECT_EQ(codestream.state->tlm, nullptr);
  codestream.close();
}

TEST(J2kCodestreamState, KeepsLatinComments) {
  // The first two body bytes give the comment's kind: 1 is Latin text and 0 is binary. The binary
  // segment in the middle must leave no entry in the list.
  const std::string comments =
      J2kMarkerSegment(kMarkerCOM, ByteString({0, 1}) + "first") +
      J2kMarkerSegment(kMarkerCOM, ByteString({0, 0, 7, 8})) +
      J2kMarkerSegment(kMarkerCOM, ByteString({0, 1}) + "ends in NUL" + '\0');
  OpenedCodestream opened(Stream({}, comments), false);
  ASSERT_EQ(opened.error, "");
  std::vector<std::string> kept;
  for (comment_text* c = opened.codestream.state->comments; c; c = c->next) {
    // The length is passed explicitly so that a trailing NUL counted by length() would show up as
    // a difference; the expected text ends without it.
    kept.emplace_back(c->text(), size_t(c->length()));
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "ends in NUL"}));
}

TEST(J2kCodestreamState, AnswersRegionQueries) {
  // A 20 x 20 image in 8 x 8 tiles gives 3 x 3 tiles, and sampling by 2 makes each component 10 x
  // 10.
  SizFields f;
  f.width = 20;
  f.height = 20;
  f.tile_width = f.tile_height = 8;
  f.tile_x_origin = f.tile_y_origin = 0;
  f.ssiz = {7, 7};
  f.y_sampling = 2;
  f.x_sampling = 2;
  OpenedCodestream opened(Stream(f), true);
  ASSERT_EQ(opened.error, "");
  j2k_codestream& cs = opened.codestream;
  struct Case {
    const char* name;
    RegionDims restriction;
    int discard_levels;
    RegionDims component_region, tile_range;
  };
  // Component bounds are the canvas bounds divided by 2 and rounded up: rows 3 to 7 become 2 to 4,
  // and one discarded level halves them again to 1 to 2. Tile bounds round outwards: columns 15 to
  // 20 touch tiles 1 and 2. A restriction outside the image keeps its position but has size zero.
  const std::vector<Case> cases = {
      {"y 3, height 4", {{3, 0}, {4, 20}}, 0, {{2, 0}, {2, 10}}, {{0, 0}, {1, 3}}},
      {"one level discarded", {{3, 0}, {4, 20}}, 1, {{1, 0}, {1, 5}}, {{0, 0}, {1, 3}}},
      {"clipped to the image", {{-5, 15}, {10, 40}}, 0, {{0, 8}, {3, 2}}, {{0, 1}, {1, 2}}},
      {"outside the image", {{30, 30}, {5, 5}}, 0, {{15, 15}, {0, 0}}, {{3, 3}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each call replaces the restriction before it. The third case reaches row 0, which an
    // intersection with the earlier rows 3 to 7 would rule out.
    cs.apply_input_restrictions(0, 0, c.discard_levels, 0, &c.restriction);
    ExpectRegion(opened.Region(0), c.component_region);
    ExpectRegion(opened.TileRange(), c.tile_range);
  }
  // Starting at component 1 leaves one of the two, now addressed as 0. The null region lifts the
  // last restriction, so the mappings below are clipped by the image alone.
  cs.apply_input_restrictions(1, 0, 0, 0, nullptr);
  EXPECT_EQ(cs.get_component_count(), 1);
  RegionDims mapped;
  cs.map_region_to_canvas(0, RegionDims{{1, 1}, {2, 2}}, mapped);
  ExpectRegion(mapped, {{2, 2}, {4, 4}});
  // Samples 8 to 12 map to 16 to 24 on the canvas, and the image edge at 20 cuts the size to 4.
  cs.map_region_to_canvas(0, RegionDims{{8, 8}, {4, 4}}, mapped);
  ExpectRegion(mapped, {{16, 16}, {4, 4}});  // clipped to the image
  RegionCoords sampling;
  cs.get_component_subsampling(0, sampling);
  EXPECT_EQ(sampling.y, 2);
  EXPECT_EQ(cs.get_level_count(), 0);
  RegionCoords offset;
  cs.get_component_registration(0, {4, 4}, offset);
  EXPECT_EQ(offset.y, 0);
  // With two components, a first component of 2 leaves an empty range.
  EXPECT_EQ(CoreErrorOf([&] { cs.apply_input_restrictions(2, 0, 0, 0, nullptr); }),
            "The range of apparent image components supplied to "
            "`j2k_codestream::apply_input_restrictions' is empty or illegal!");
  // Once tiles are reached (as opening one marks), restrictions are refused.
  cs.state->tiles_accessed = true;
  cs.state->num_open_tiles = 1;
  EXPECT_EQ(CoreErrorOf([&] { cs.apply_input_restrictions(0, 0, 0, 0, nullptr); }),
            "You may apply restrictions to the resolution or number of image components only "
            "after closing all open tiles.");
  // With no tile open the first refusal no longer applies, but `tiles_accessed` is still set, so
  // the second one answers.
  cs.state->num_open_tiles = 0;
  EXPECT_EQ(CoreErrorOf([&] { cs.apply_input_restrictions(0, 0, 0, 0, nullptr); }),
            "You may not apply restrictions to the resolution or number of image components "
            "after the first tile access, unless the codestream object is set up to be "
            "persistent.");
}

}  // namespace
}  // namespace kqtest
