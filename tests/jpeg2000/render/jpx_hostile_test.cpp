// Hostile JPEG 2000 data through every entry of the module, as a careful
// caller drives it: a clean failure or an image, never a read out of bounds,
// a hang or a huge request (run under ASan and UBSan).
#include <gtest/gtest.h>

#include <vector>

#include "codec/jpx_module.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/work_measure.h"

namespace kqtest {
namespace {

constexpr uint64_t kMostPixels = uint64_t(1) << 20;

// Counts the rows a decode hands over: the work done on the image.
class RowCounter : public JpxRowSink {
 public:
  bool Begin(uint32_t, uint32_t, int, int) override { return true; }
  bool TakeRows(const void*, int count) override {
    rows += count;
    return true;
  }
  int64_t rows = 0;
};

// Opens, asks and decodes (images up to kMostPixels), into one buffer or
// with `strips` strip by strip keeping deep samples; answers what the
// decode gave, or -1 when the data did not open.
int RunEveryEntry(const std::string& bytes, bool use_jp2_mapping, bool strips = false) {
  JpxModule module;
  JpxDecoder* decoder =
      module.CreateDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
  if (!decoder) return -1;
  uint32_t width = 0, height = 0, components = 0, colours = 0;
  module.GetImageInfo(decoder, &width, &height, &components, &colours);
  const uint32_t channels = use_jp2_mapping ? colours : components;
  int result = -2;
  if (channels >= 1 && channels <= 16 && uint64_t(width) * height <= kMostPixels) {
    if (strips) {
      RowCounter counter;
      result = module.DecodeRows(decoder, use_jp2_mapping, false, counter);
      EXPECT_LE(counter.rows, int64_t(height));
    } else {
      std::vector<uint8_t> buffer(size_t(width) * height * channels);
      std::vector<uint8_t> offsets(channels);
      for (uint32_t c = 0; c < channels; ++c) offsets[c] = uint8_t(c);
      result = module.Decode(decoder, buffer.data(), int(width * channels), use_jp2_mapping,
                             offsets.data());
    }
    EXPECT_TRUE(result == 0 || result == 1);
  }
  module.DestroyDecoder(decoder);
  return result;
}

struct Fixture {
  const char* name;
  std::string bytes;
  bool use_jp2_mapping;
};

std::vector<Fixture> MakeFixtures(const TempDir& dir) {
  const std::string colour = WriteColourPpm(dir);
  const std::string grey = WriteGrayPgm(dir);
  std::vector<uint64_t> palette;
  for (int e = 0; e < 6; ++e) {
    for (int c = 0; c < 3; ++c) palette.push_back(uint64_t(e * 40 + c));
  }
  IhdrFields ihdr;
  ihdr.components = 1;
  return {
      {"tiles and precincts",
       CompressTo(dir, colour, "tiles.j2k", {"-t", "64,48", "-c", "[32,32],[16,16]", "-n", "3"}),
       false},
      {"mode switches", CompressTo(dir, colour, "modes.j2k", {"-M", "63", "-r", "30,10"}), false},
      {"progression changes",
       CompressTo(dir, colour, "poc.j2k", {"-POC", "T1=0,0,1,3,3,CPRL/T1=0,0,1,6,3,LRCP"}), false},
      {"irreversible with markers",
       CompressTo(dir, colour, "markers.j2k", {"-I", "-SOP", "-EPH", "-PLT", "-TLM"}), false},
      {"palette JP2",
       Jp2File(IhdrBox(ihdr) + ColrEnumeratedBox(16) + PclrBox(6, {7, 7, 7}, palette) +
                   CmapBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}),
               CompressTo(dir, grey, "grey.j2k", {"-n", "2"})),
       true},
  };
}

TEST(J2kDecodeHostile, MutantsFailCleanly) {
  TempDir dir;
  LargestRequestWatcher watcher;
  uint64_t seed = 43;
  for (const Fixture& fixture : MakeFixtures(dir)) {
    ASSERT_EQ(RunEveryEntry(fixture.bytes, fixture.use_jp2_mapping), 1) << fixture.name;
    ASSERT_EQ(RunEveryEntry(fixture.bytes, fixture.use_jp2_mapping, true), 1) << fixture.name;
    bool strips = false;
    for (const Mutant& mutant : MakeMutants(fixture.bytes, seed++, 120)) {
      SCOPED_TRACE(std::string(fixture.name) + ": " + mutant.description);
      // Half the mutants through each way of decoding.
      RunEveryEntry(mutant.bytes, fixture.use_jp2_mapping, strips = !strips);
      ASSERT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
    }
  }
}

// A SIZ that claims an image of 2^32 - 16 square fails at once or is left
// alone by the careful caller, without a huge request: with no more work
// than the image it replaces. So does one of 2^31 - 16 square in one tile,
// which opens: its tile is refused before a strip the image's width is made.
TEST(J2kDecodeHostile, HugeSizeFailsQuickly) {
  TempDir dir;
  const std::string grey = CompressTo(dir, WriteGrayPgm(dir), "grey.j2k", {});
  const size_t siz = grey.find("\xFF\x51");
  ASSERT_NE(siz, std::string::npos);
  LargestRequestWatcher watcher;
  RunEveryEntry(grey, false);
  const uint64_t decoded = watcher.requests();
  struct Case {
    const char* name;
    uint32_t size;
    std::vector<size_t> fields;  // from the marker: Xsiz 6, Ysiz 10, XTsiz 22, YTsiz 26
    bool opens;
  };
  const Case cases[] = {
      {"2^32 - 16 square in tiles of the size made", 0xFFFFFFF0u, {6, 10}, false},
      {"2^31 - 16 square in one tile", 0x7FFFFFF0u, {6, 10, 22, 26}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string bytes = grey;
    for (const size_t field : test.fields) bytes = ChangeJ2kField(bytes, siz + field, test.size, 4);
    watcher.Reset();
    EXPECT_NE(RunEveryEntry(bytes, false), 1);
    EXPECT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
    EXPECT_TRUE(GrewInStep("requests", decoded, watcher.requests(), 1));
    // The work done, counted rather than timed: not a row is decoded.
    JpxModule module;
    JpxDecoder* decoder =
        module.CreateDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    EXPECT_EQ(decoder != nullptr, test.opens);
    if (decoder) {
      RowCounter counter;
      EXPECT_EQ(module.DecodeRows(decoder, false, false, counter), 0);
      EXPECT_EQ(counter.rows, 0);
      module.DestroyDecoder(decoder);
    }
    EXPECT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
  }
}

// Sizes declared far beyond what the data holds are refused when their
// tile is opened, or before, when the strip of a whole row of tiles would
// pass the codecs' buffer limit, with the reason: no row is decoded and no
// large buffer is asked for.
TEST(J2kDecodeHostile, DeclaredSizeOutOfProportionIsRefused) {
  TempDir dir;
  const std::string grey = WriteGrayPgm(dir);
  const std::string plain = CompressTo(dir, grey, "plain.j2k", {});
  const std::string precincts = CompressTo(dir, grey, "precincts.j2k", {"-c", "[64,64]"});
  // SIZ fields from the marker: Xsiz at 6, Ysiz at 10, XTsiz at 22, YTsiz at 26.
  auto resize = [](std::string bytes, uint32_t width, uint32_t height, uint32_t tile_width = 0) {
    const size_t siz = bytes.find("\xFF\x51");
    bytes = ChangeJ2kField(bytes, siz + 6, width, 4);
    bytes = ChangeJ2kField(bytes, siz + 22, tile_width ? tile_width : width, 4);
    for (const size_t field : {size_t(10), size_t(26)})
      bytes = ChangeJ2kField(bytes, siz + field, height, 4);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    int64_t rows;
    const char* refusal;  // part of the decoder's error; "" for none
  };
  const Case cases[] = {
      {"the image as made", plain, 1, 150, ""},
      {"one tile of 1109 x 2098808 samples", resize(plain, 1109, 2098808), 0, 0,
       "more than this decoder takes in one tile"},
      {"64 x 64 precincts as made", precincts, 1, 150, ""},
      {"64 x 64 precincts over 200 x 150000", resize(precincts, 200, 150000), 0, 0,
       "needs at least 56256 bytes for its packets"},
      {"two tiles across of 20000 x 60000", resize(plain, 40000, 60000, 20000), 0, 0,
       "is more than this decoder holds at once"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LargestRequestWatcher watcher;
    MessageCapture capture;
    JpxModule module;
    JpxDecoder* decoder = module.CreateDecoder(reinterpret_cast<const uint8_t*>(test.bytes.data()),
                                               uint32_t(test.bytes.size()));
    ASSERT_NE(decoder, nullptr);
    RowCounter counter;
    EXPECT_EQ(module.DecodeRows(decoder, false, false, counter), test.result);
    module.DestroyDecoder(decoder);
    EXPECT_EQ(counter.rows, test.rows);
    EXPECT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
    if (*test.refusal) {
      EXPECT_NE(capture.errors.text.find(test.refusal), std::string::npos) << capture.errors.text;
    } else {
      EXPECT_EQ(capture.errors.text, "");
    }
  }
}

}  // namespace
}  // namespace kqtest
