// Code-streams of the independent encoder, raw and inside JP2 files: the
// main header's markers, the geometry and the tile-part addresses agree
// with what the independent reader reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/comment_text.h"
#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/source_input.h"
#include "jpeg2000/codestream/tlm_index.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// One encoder run: the source image to write and the options to compress it with. A null `comment`
// skips the comment check.
struct OracleCase {
  const char* name;
  OpjSource source;
  std::vector<std::string> options;
  const char* comment = nullptr;  // the -C text
};

// The main header's markers as our reader meets them: code, position and
// length with the marker, as the independent reader lists them.
std::vector<OpjFacts::Marker> WalkMainHeader(const std::string& codestream) {
  // The source is not seekable, so the walk depends on reading forwards alone.
  j2k_memory_source source(codestream, false);
  source_input input(&source);
  marker_reader reader(&input);
  std::vector<OpjFacts::Marker> markers;
  for (;;) {
    // Taken before read() consumes the marker, so it is the offset of the marker code itself and
    // not of the segment body.
    const int position = input.get_bytes_read();
    // SOT begins the first tile-part, so it ends the main header and is left out of the list. A
    // failed read ends the walk too.
    if (!reader.read(false, false) || reader.code() == kMarkerSOT) break;
    markers.push_back(
        {reader.code(), position, reader.code() == kMarkerSOC ? 2 : reader.length() + 4});
  }
  return markers;
}

// Compares the geometry answers of an open code-stream with the independent reader's facts.
// Regions hold a position and a size, y before x, so the reader's end coordinates become
// differences: x0 = 10 and x1 = 200 give a width of 190.
void ExpectAnswers(j2k_codestream& cs, const OpjFacts& facts) {
  RegionDims image;
  cs.get_image_region(-1, image);
  ExpectRegion(image, {{facts.y0, facts.x0}, {facts.y1 - facts.y0, facts.x1 - facts.x0}});
  // A mismatch leaves this function at once, so the loop below does not ask for components the
  // code-stream lacks.
  ASSERT_EQ(cs.get_component_count(), facts.numcomps);
  for (int c = 0; c < facts.numcomps; ++c) {
    SCOPED_TRACE("component " + std::to_string(c));
    const OpjComponentFacts& component = facts.components[size_t(c)];
    EXPECT_EQ(cs.get_component_precision(c), component.prec);
    EXPECT_EQ(cs.get_component_signed(c), component.sgnd != 0);
    RegionCoords sampling;
    cs.get_component_subsampling(c, sampling);
    EXPECT_EQ(sampling.y, component.dy);
    EXPECT_EQ(sampling.x, component.dx);
  }
  RegionDims tiles;
  cs.get_tile_range(tiles);
  ExpectRegion(tiles, {{0, 0}, {facts.th, facts.tw}});
}

TEST(J2kCodestreamOracle, AgreesWithTheIndependentReader) {
  std::vector<OracleCase> cases = {
      {"tiles and offsets", OpjSource::gray, {"-t", "64,48", "-d", "15,25", "-T", "10,20"}},
      {"sub-sampled image", OpjSource::colour, {"-s", "2,2"}},
      {"sub-sampled components", OpjSource::subsampled, {}},
      {"signed", OpjSource::signed12, {}},
      {"SOP and EPH", OpjSource::colour, {"-SOP", "-EPH", "-t", "100,100"}},
      {"PLT and TLM", OpjSource::colour, {"-PLT", "-TLM", "-t", "64,64"}},
      {"tile-parts by resolution", OpjSource::gray, {"-TP", "R", "-t", "100,75", "-TLM"}},
      {"region of interest", OpjSource::colour, {"-ROI", "c=1,U=5"}},
      {"progression changes",
       OpjSource::colour,
       {"-n", "6", "-r", "40,10,1", "-POC", "T1=0,0,1,3,2,CPRL/T1=3,0,1,6,3,LRCP"}},
      {"comment", OpjSource::gray, {"-C", "A comment of ours"}, "A comment of ours"},
  };
  // The -n option counts resolutions, one more than the decomposition levels, so these runs cover
  // 0 to 7 levels.
  const char* const kResolutions[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  for (const char* resolutions : kResolutions) {
    cases.push_back({"resolutions", OpjSource::colour, {"-n", resolutions}});
  }
  for (const OracleCase& c : cases) {
    std::string trace = c.name;
    for (const std::string& option : c.options) trace += " " + option;
    SCOPED_TRACE(trace);
    TempDir dir;
    std::vector<std::string> options = c.options;
    const std::string input = WriteOpjSource(dir, c.source, options);
    const std::string codestream = OpjCompress(dir, input, options);
    // Reads the encoder's output file from the same directory, so it has to come after
    // OpjCompress().
    const OpjFacts facts = OpjDump(dir.Join("out.j2k"), true);

    const std::vector<OpjFacts::Marker> walked = WalkMainHeader(codestream);
    // Equal sizes are required before the loop indexes both lists with one counter.
    ASSERT_EQ(walked.size(), facts.markers.size());
    for (size_t n = 0; n < walked.size(); ++n) {
      EXPECT_EQ(walked[n].type, facts.markers[n].type) << n;
      EXPECT_EQ(walked[n].pos, facts.markers[n].pos) << n;
      EXPECT_EQ(walked[n].len, facts.markers[n].len) << n;
    }

    for (bool seekable : {false, true}) {
      OpenedCodestream opened(codestream, seekable);
      ASSERT_EQ(opened.error, "");
      ExpectAnswers(opened.codestream, facts);
      const codestream_state& state = *opened.codestream.state;
      if (c.comment) {
        ASSERT_NE(state.comments, nullptr);
        EXPECT_STREQ(state.comments->text(), c.comment);
      }
      const bool has_tlm = std::find(options.begin(), options.end(), "-TLM") != options.end();
      // The tile index is examined just for a seekable source and a stream written with -TLM; the
      // other runs end here.
      if (!seekable || !has_tlm) continue;
      ASSERT_TRUE(state.tlm && state.tlm->translated());
      // Every tile's tile-part addresses, as the walker finds them.
      std::vector<std::vector<int>> expected(size_t(state.tile_count()));
      // Places are appended in stream order, so a tile split into several tile-parts gets its
      // addresses in the order its linked list should hold them.
      for (const J2kTilePartPlace& place : WalkJ2kTileParts(codestream)) {
        expected[place.tile].push_back(int(place.offset));
      }
      // The first tile-part of tile 0 starts right where the main header ends, which ties the
      // walker's offsets to the independent reader's.
      EXPECT_EQ(expected[0].front(), facts.main_header_end);
      for (int t = 0; t < state.tile_count(); ++t) {
        std::vector<int> got;
        for (tpart_address* a = state.tile_refs[t].first; a; a = a->next) got.push_back(a->address);
        EXPECT_EQ(got, expected[size_t(t)]) << "tile " << t;
      }
    }

    // The same header boxes wrap each code-stream, whatever its size or component count, because
    // the answers checked below come from the code-stream's own main header.
    const std::string file = Jp2SignatureBox() + Jp2FileTypeBox() +
                             Jp2HeaderBox(BasicHeaderSubBoxes()) + Jp2CodestreamBox(codestream);
    for (bool seekable : {false, true}) {
      Jp2Reader reader(file, seekable);
      // The JP2 header has to be read first; the code-stream is then opened on the same source.
      ASSERT_TRUE(reader.OpenAndReadHeader());
      j2k_codestream cs;
      MessageCapture capture;
      try {
        // A core error arrives as a thrown int while its text goes to `capture`, so the handler
        // reports the text instead of the bare number.
        cs.open_input(&reader.source);
        ExpectAnswers(cs, facts);
      } catch (int) {
        ADD_FAILURE() << capture.errors.text;
      }
      // Reached after a failed open as well, and while the reader that owns the source is still
      // alive.
      cs.close();
    }
  }
}

}  // namespace
}  // namespace kqtest
