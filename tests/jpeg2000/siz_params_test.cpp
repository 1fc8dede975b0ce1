// SIZ parameters: the segment, the refusals that protect later arithmetic,
// finalisation, and a transformed copy.
#include "jpeg2000/params/siz_params.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/jpeg2000/j2k_test_support.h"

namespace {

using kqtest::IntOf;
using kqtest::ParamsStructure;
using kqtest::SizBody;
using kqtest::SizFields;

// Starts from the default fields and changes only what the case is about, so a refusal can be put
// down to that one change. The parameter is a plain function pointer, so the lambdas given to it
// cannot capture anything.
std::string Body(void (*edit)(SizFields&)) {
  SizFields fields;
  edit(fields);
  return SizBody(fields);
}

TEST(J2kParamsSiz, SegmentBodies) {
  const std::string plain = SizBody({});
  const char kCoordinates[] =
      "Sorry: Cannot process code-streams whose SIZ marker segment holds coordinates larger than "
      "2^{31}-1.";
  struct Case {
    const char* name;
    std::string body;
    // Null when the body must parse. Otherwise the whole text must match, and the row's profile is
    // a filler that is not looked at.
    const char* error;
    // Expected in Sprofile, which is not Rsiz itself: 0, 1 and 2 in the segment become 2, 0 and 1.
    int profile;
  };
  // An Ssiz byte holds the precision less one in its low seven bits and the sign in the top bit:
  // 0x25 is 37 + 1 = 38, the largest accepted, 0x26 gives 39, and 0xFF gives 127 + 1 = 128. The
  // coordinate rows use values too large for a signed 32-bit integer, of which 2^31 is the first.
  const Case cases[] = {
      {"Rsiz 0", plain, nullptr, 2},
      {"Rsiz 1", Body([](SizFields& f) { f.rsiz = 1; }), nullptr, 0},
      {"Rsiz 2", Body([](SizFields& f) { f.rsiz = 2; }), nullptr, 1},
      {"Rsiz 3", Body([](SizFields& f) { f.rsiz = 3; }),
       "Non-Part1 SIZ marker segment encountered!", 0},
      {"one byte too many", plain + "x",
       "Malformed SIZ marker segment encountered. The final 1 bytes were not consumed!", 0},
      {"one byte short", plain.substr(0, plain.size() - 1),
       "Malformed SIZ marker segment encountered. Marker segment is too small.", 0},
      {"no components", Body([](SizFields& f) { f.ssiz.clear(); }),
       "Illegal number of image components! Must be in the range 1 to 16384.", 0},
      {"16385 components", Body([](SizFields& f) { f.ssiz.assign(16385, 7); }),
       "Illegal number of image components! Must be in the range 1 to 16384.", 0},
      {"precision 38", Body([](SizFields& f) { f.ssiz = {0x25}; }), nullptr, 2},
      {"precision 39", Body([](SizFields& f) { f.ssiz = {0x26}; }),
       "Illegal image sample bit-depth, 39. Legal range is from 1 to 38 bits per sample.", 0},
      {"precision 128", Body([](SizFields& f) { f.ssiz = {0xFF}; }),
       "Illegal image sample bit-depth, 128. Legal range is from 1 to 38 bits per sample.", 0},
      {"canvas of 2^31", Body([](SizFields& f) { f.width = 0x80000000u; }), kCoordinates, 0},
      {"tile origin of 2^32 - 1", Body([](SizFields& f) { f.tile_y_origin = 0xFFFFFFFFu; }),
       kCoordinates, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new object, so nothing stored by one body, or left behind by a failed parse,
    // reaches the next.
    siz_params siz;
    // Kept as a lambda because the error rows must run the parse inside CoreErrorOf, while the
    // others need its result.
    auto parse = [&] {
      return siz.parse_marker_segment(kMarkerSIZ, int(c.body.size()),
                                      reinterpret_cast<const uint8_t*>(c.body.data()), 0);
    };
    if (c.error) {
      EXPECT_EQ(kqtest::CoreErrorOf(parse), c.error);
      continue;
    }
    EXPECT_TRUE(parse());
    EXPECT_EQ(IntOf(&siz, Sprofile), c.profile);
  }
}

TEST(J2kParamsSiz, ComponentFieldsAndTilePartZeroOnly) {
  siz_params siz;
  // The two bytes differ only in the top bit: both give 7 + 1 = 8 bits, the first signed and the
  // second unsigned.
  const std::string body = Body([](SizFields& f) { f.ssiz = {0x87, 0x07}; });
  const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
  // A later tile-part or another marker code is turned down with false and not with an error, and
  // the same object can still parse the proper segment afterwards.
  EXPECT_FALSE(siz.parse_marker_segment(kMarkerSIZ, int(body.size()), bytes, 1));
  EXPECT_FALSE(siz.parse_marker_segment(0xFF52, int(body.size()), bytes, 0));
  ASSERT_TRUE(siz.parse_marker_segment(kMarkerSIZ, int(body.size()), bytes, 0));
  EXPECT_TRUE(kqtest::BoolOf(&siz, Ssigned, 0));
  EXPECT_EQ(IntOf(&siz, Sprecision, 0), 8);
  EXPECT_FALSE(kqtest::BoolOf(&siz, Ssigned, 1));
  EXPECT_EQ(IntOf(&siz, Sprecision, 1), 8);
  EXPECT_EQ(IntOf(&siz, Scomponents), 2);
}

TEST(J2kParamsSiz, FinalizeCompletesTheGeometry) {
  struct Case {
    const char* name;
    void (*given)(siz_params&);
    const char* error_start;  // the error's text begins so, or none
    // Each pair is vertical first, then horizontal; dimensions and factors are those of component
    // 0. Error rows leave the pairs empty, which makes them zeros that are not read.
    int dims[2], size[2], sampling[2], tiles[2], tile_origin[2];
  };
  const Case cases[] = {
      {"dimensions from canvas, origin and factors",
       [](siz_params& s) {
         // Dimensions are differences of rounded-up quotients: ceil(1000 / 2) - ceil(1 / 2) = 500
         // - 1 = 499. The tile origin, not given, takes the image origin 1, and a single tile then
         // reaches the far edge: 1000 - 1 = 999.
         s.set(Ssize, 0, 0, 1000);
         s.set(Ssize, 0, 1, 1000);
         s.set(Sorigin, 0, 0, 1);
         s.set(Sorigin, 0, 1, 1);
         s.set(Ssampling, 0, 0, 2);
         s.set(Ssampling, 0, 1, 2);
       },
       nullptr,
       {499, 499},
       {1000, 1000},
       {2, 2},
       {999, 999},
       {1, 1}},
      {"default tiles from the tile origin",
       [](siz_params& s) {
         // The default tile runs from the tile origin, not the image origin: 300 - 10 = 290 and
         // 400 - 20 = 380, whereas the dimensions are 300 - 50 = 250 and 400 - 60 = 340.
         s.set(Ssize, 0, 0, 300);
         s.set(Ssize, 0, 1, 400);
         s.set(Sorigin, 0, 0, 50);
         s.set(Sorigin, 0, 1, 60);
         s.set(Stile_origin, 0, 0, 10);
         s.set(Stile_origin, 0, 1, 20);
         s.set(Ssampling, 0, 0, 1);
         s.set(Ssampling, 0, 1, 1);
       },
       nullptr,
       {250, 340},
       {300, 400},
       {1, 1},
       {290, 380},
       {10, 20}},
      {"dimensions alone find canvas and factor",
       [](siz_params& s) {
         // Without a canvas or factors, the factor becomes 1 and the canvas is as large as the
         // component.
         s.set(Sdims, 0, 0, 100);
         s.set(Sdims, 0, 1, 100);
       },
       nullptr,
       {100, 100},
       {100, 100},
       {1, 1},
       {100, 100},
       {0, 0}},
      {"dimensions and factors find the canvas",
       [](siz_params& s) {
         // Several canvases would give these dimensions, and the smallest is expected: (50 - 1) *
         // 2 + 1 = 99 and (40 - 1) * 3 + 1 = 118. Dividing and rounding up leads back: 99 / 2
         // gives 50 and 118 / 3 gives 40.
         s.set(Sdims, 0, 0, 50);
         s.set(Sdims, 0, 1, 40);
         s.set(Ssampling, 0, 0, 2);
         s.set(Ssampling, 0, 1, 3);
       },
       nullptr,
       {50, 40},
       {99, 118},
       {2, 3},
       {99, 118},
       {0, 0}},
      {"tile origin above the image origin",
       [](siz_params& s) {
         // The image origin is not set and counts as 0, so a tile origin of 1 lies past it
         // vertically. One direction is enough for the refusal.
         s.set(Ssize, 0, 0, 100);
         s.set(Ssize, 0, 1, 100);
         s.set(Stile_origin, 0, 0, 1);
         s.set(Stile_origin, 0, 1, 0);
         s.set(Ssampling, 0, 0, 1);
         s.set(Ssampling, 0, 1, 1);
       },
       "Problems trying to finalize SIZ information. Illegal tile origin coordinates.  The first "
       "tile must have a non-empty intersection with the image region on the canvas. Available "
       "information is as follows:\n\nSsize={100,100}\n",
       {},
       {},
       {},
       {},
       {}},
      {"factor 0",
       [](siz_params& s) {
         // Dimensions come from dividing by the factors, so a 0 in either direction has to end in
         // this error.
         s.set(Ssize, 0, 0, 100);
         s.set(Ssize, 0, 1, 100);
         s.set(Ssampling, 0, 0, 0);
         s.set(Ssampling, 0, 1, 1);
       },
       "Image component sub-sampling factors must be strictly positive!",
       {},
       {},
       {},
       {},
       {}},
      {"nothing to count components by",
       [](siz_params& s) {
         // No dimensions, factors or precisions are given, and a canvas alone does not tell how
         // many components there are. The expected text lists Sorigin, which the row never sets,
         // so that default is filled in before the failure.
         s.set(Ssize, 0, 0, 1);
         s.set(Ssize, 0, 1, 2);
       },
       "Problem trying to finalize SIZ information. Insufficient data supplied to determine the "
       "number of image components! Available information is as follows:\n\nSsize={1,2}\n"
       "Sorigin={0,0}\n\n",
       {},
       {},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    siz_params siz;
    c.given(siz);
    if (c.error_start) {
      const std::string error = kqtest::CoreErrorOf([&] { siz.finalize(); });
      // Compares only the beginning, so a row need not spell out the full list of attributes that
      // ends the message; a failure prints the whole text.
      EXPECT_EQ(error.substr(0, std::string(c.error_start).size()), c.error_start) << error;
      continue;
    }
    siz.finalize();
    for (int d = 0; d < 2; ++d) {
      EXPECT_EQ(IntOf(&siz, Sdims, 0, d), c.dims[d]);
      EXPECT_EQ(IntOf(&siz, Ssize, 0, d), c.size[d]);
      EXPECT_EQ(IntOf(&siz, Ssampling, 0, d), c.sampling[d]);
      EXPECT_EQ(IntOf(&siz, Stiles, 0, d), c.tiles[d]);
      EXPECT_EQ(IntOf(&siz, Stile_origin, 0, d), c.tile_origin[d]);
    }
    // No row sets a profile, so 2 is the value that finalisation must leave by default.
    EXPECT_EQ(IntOf(&siz, Sprofile), 2);
  }
}

TEST(J2kParamsSiz, CopyTransposesSkipsComponentsAndDiscardsLevels) {
  ParamsStructure source(Body([](SizFields& f) {
    // Unequal sides and a factor of 2 in one direction only make the exchange of directions
    // visible in the copy.
    f.width = 300;
    f.tile_width = 300;
    f.ssiz = {0x07, 0x8B, 0x0F};
    f.x_sampling = 2;
  }));
  siz_params copy;
  copy.copy_attributes(source.siz, 1, 2, true, false, false);
  // Discarding levels does not shrink the canvas; only the exchange acts on it, turning 300 wide
  // by 150 high into 150 wide by 300 high.
  EXPECT_EQ(IntOf(&copy, Ssize, 0, 0), 300);
  EXPECT_EQ(IntOf(&copy, Ssize, 0, 1), 150);
  EXPECT_EQ(IntOf(&copy, Scomponents), 2);
  // Component 0 of the copy is the source's component 1, as one was skipped: 0x8B is signed with
  // 11 + 1 = 12 bits. The next, 0x0F, gives 16.
  EXPECT_EQ(IntOf(&copy, Sprecision, 0), 12);
  EXPECT_TRUE(kqtest::BoolOf(&copy, Ssigned, 0));
  EXPECT_EQ(IntOf(&copy, Sprecision, 1), 16);
  // Each discarded level doubles the factors, so two levels multiply them by 4. The vertical
  // factor 1 becomes the horizontal one, 1 * 4 = 4.
  EXPECT_EQ(IntOf(&copy, Ssampling, 0, 0), 8) << "the horizontal factor 2, times 4";
  EXPECT_EQ(IntOf(&copy, Ssampling, 0, 1), 4);
  // The source has three components, so skipping three would leave an image with none.
  EXPECT_EQ(
      kqtest::CoreErrorOf([&] { copy.copy_attributes(source.siz, 3, 0, false, false, false); }),
      "Attempting to discard all of the components from an existing code-stream!");
}

}  // namespace
