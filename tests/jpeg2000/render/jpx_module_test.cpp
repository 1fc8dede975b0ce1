// The JPEG 2000 module against opj_decompress, on files opj_compress makes.
#include <gtest/gtest.h>

#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"

namespace kqtest {
namespace {

// One lossless configuration. The name becomes the suffix of the generated test's name, so it must
// be unique in the table and hold only letters, digits and underscores. The extension in the
// output name selects a raw code-stream or a JP2 file.
struct ExactCase {
  const char* name;
  OpjSource source;
  const char* output;  // out.j2k or out.jp2
  std::vector<std::string> options;
};

// Empty on purpose: TEST_P needs a fixture bound to its parameter type. The table below must name
// this class, as googletest reports a parameterised suite that is never instantiated.
class ExactJpxModule : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactJpxModule, MatchesTheReferenceDecode) {
  const ExactCase& test = GetParam();
  TempDir dir;
  // The parameter is const and shared, so WriteOpjSource gets a copy it can change. The same
  // vector then goes to opj_compress, which is why the source is written first.
  std::vector<std::string> options = test.options;
  const std::string input = WriteOpjSource(dir, test.source, options);
  const std::string bytes = CompressTo(dir, input, test.output, options);
  // Reads the file that CompressTo has just left in the directory, so it cannot be moved above
  // that call. Both decoders thus see the same bytes.
  const Image8 reference = ReferenceDecode(dir, dir.Join(test.output));
  // The JP2 mapping stays off here, also for the Jp2Colour case.
  const Image8 ours = ModuleDecode(bytes, false);
  const Difference difference = Compare(ours, reference);
  EXPECT_EQ(difference.peak, 0);
  EXPECT_EQ(difference.mse, 0);
}

// No case passes -I, so all use the reversible 5/3 wavelet and an exact match can be demanded.
// Where -r is given, its last rate is 1, which makes the final layer lossless. -n counts
// resolutions, so "1" means no wavelet decomposition at all. -M is a sum of mode bits: 63 = 1 + 2
// + 4 + 8 + 16 + 32 turns on all six code-block modes, while the cases with 1, 4, 8 and 32 turn on
// one each.
INSTANTIATE_TEST_SUITE_P(
    JpxModule, ExactJpxModule,
    ::testing::Values(
        ExactCase{"GreyLossless", OpjSource::gray, "out.j2k", {}},
        ExactCase{"ColourLossless", OpjSource::colour, "out.j2k", {}},
        ExactCase{"ColourWithoutMct", OpjSource::colour, "out.j2k", {"-mct", "0"}},
        ExactCase{"Jp2Colour", OpjSource::colour, "out.jp2", {}},
        ExactCase{"FourTilesWithOffsets", OpjSource::colour, "out.j2k",
                  {"-t", "128,96", "-d", "7,5", "-T", "3,2"}},
        ExactCase{"TwelveTiles", OpjSource::gray, "out.j2k", {"-t", "50,50"}},
        ExactCase{"OneLevel", OpjSource::gray, "out.j2k", {"-n", "1"}},
        ExactCase{"ThreeLevels", OpjSource::colour, "out.j2k", {"-n", "3"}},
        ExactCase{"SixLevels", OpjSource::colour, "out.j2k", {"-n", "6"}},
        ExactCase{"OrderRlcp", OpjSource::colour, "out.j2k", {"-p", "RLCP"}},
        ExactCase{"OrderRpcl", OpjSource::colour, "out.j2k", {"-p", "RPCL"}},
        ExactCase{"OrderPcrl", OpjSource::colour, "out.j2k", {"-p", "PCRL"}},
        ExactCase{"OrderCprl", OpjSource::colour, "out.j2k", {"-p", "CPRL"}},
        ExactCase{"Precincts", OpjSource::colour, "out.j2k", {"-c", "[64,64],[32,32]"}},
        ExactCase{"SopEph", OpjSource::colour, "out.j2k", {"-SOP", "-EPH"}},
        ExactCase{"PltTlm", OpjSource::colour, "out.j2k", {"-PLT", "-TLM", "-t", "100,100"}},
        ExactCase{"TilePartsByResolution", OpjSource::colour, "out.j2k",
                  {"-TP", "R", "-t", "100,100"}},
        ExactCase{"ThreeLayers", OpjSource::colour, "out.j2k", {"-r", "40,10,1"}},
        ExactCase{"ModeSwitches", OpjSource::colour, "out.j2k", {"-M", "63"}},
        ExactCase{"BypassMode", OpjSource::colour, "out.j2k", {"-M", "1"}},
        ExactCase{"TerminationMode", OpjSource::colour, "out.j2k", {"-M", "4"}},
        ExactCase{"VerticalCausalMode", OpjSource::gray, "out.j2k", {"-M", "8"}},
        ExactCase{"SegmentSymbolMode", OpjSource::gray, "out.j2k", {"-M", "32"}},
        ExactCase{"TilePartsByLayer", OpjSource::colour, "out.j2k", {"-TP", "L", "-t", "100,100", "-r", "20,1"}},
        ExactCase{"TilePartsByComponent", OpjSource::colour, "out.j2k", {"-TP", "C", "-t", "100,100"}},
        ExactCase{"Roi", OpjSource::gray, "out.j2k", {"-ROI", "c=0,U=5"}},
        ExactCase{"Poc", OpjSource::colour, "out.j2k", {"-POC", "T1=0,0,1,3,3,CPRL/T1=0,0,1,6,3,LRCP"}},
        ExactCase{"Signed12", OpjSource::signed12, "out.j2k", {}},
        ExactCase{"SubsampledComponentZero", OpjSource::colour, "out.j2k", {"-s", "2,2"}}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// Deep and signed samples reach 8 bits as the reference brings them there.
TEST(JpxModule, DeepAndSignedSamplesMatchTheReference) {
  TempDir dir;
  std::string deep = "P5\n200 150\n65535\n", signed8;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Covers the 16-bit range and wraps past it: the last pixel (199, 149) gives 65869 + 14453 =
      // 80322, stored as 14786.
      const int value = (x * 331 + y * 97) % 65536;
      // A PGM whose maximum exceeds 255 stores the high byte first: 331 is written as 0x01, 0x4B.
      deep.push_back(char(value >> 8));
      deep.push_back(char(value));
      // Runs from -128 to 127, kept as two's complement bytes. This input has no header, so its
      // size and signedness reach opj_compress through -F.
      signed8.push_back(char((x * 5 + y * 3) % 256 - 128));
    }
  }
  WriteFileBytes(dir.Join("deep.pgm"), deep);
  WriteFileBytes(dir.Join("signed8.raw"), signed8);
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> options;
  } cases[] = {
      {"16-bit", dir.Join("deep.pgm"), {}},
      {"signed 8-bit", dir.Join("signed8.raw"), {"-F", "200,150,1,8,s@1x1"}},
  };
  for (const auto& test : cases) {
    // Both cases write out.j2k, so each must be compared before the next one is compressed.
    const std::string bytes = CompressTo(dir, test.input, "out.j2k", test.options);
    const Difference difference =
        Compare(ModuleDecode(bytes, false), ReferenceDecode(dir, dir.Join("out.j2k")));
    EXPECT_EQ(difference.peak, 0) << test.name;
  }
}

// The limits are inclusive. The mean keeps the peak in check: an mse of 0.3 is already used up
// when 7.5 percent of the samples are off by 2, as 0.075 * 4 = 0.3.
struct LossyCase {
  const char* name;
  std::vector<std::string> options;
  int peak;
  double mse;
};

// A second empty fixture, because a parameterised suite takes a single parameter type.
class LossyJpxModule : public ::testing::TestWithParam<LossyCase> {};

// The module decodes irreversible streams on 16-bit lines.
TEST_P(LossyJpxModule, StaysWithinTheFigures) {
  const LossyCase& test = GetParam();
  TempDir dir;
  const std::string bytes = CompressTo(dir, WriteColourPpm(dir), "out.j2k", test.options);
  // Both decoders read the same stream, so what the encoder threw away to reach its rate is
  // missing from both. The difference measures only how their arithmetic and rounding diverge.
  const Difference difference =
      Compare(ModuleDecode(bytes, false), ReferenceDecode(dir, dir.Join("out.j2k")));
  EXPECT_LE(difference.peak, test.peak);
  EXPECT_LE(difference.mse, test.mse);
}

INSTANTIATE_TEST_SUITE_P(
    JpxModule, LossyJpxModule,
    ::testing::Values(LossyCase{"Irreversible", {"-I"}, 2, 0.3},
                      LossyCase{"IrreversibleRate20", {"-I", "-r", "20"}, 2, 0.3},
                      LossyCase{"IrreversibleLayers", {"-I", "-r", "50,20,5"}, 2, 0.3},
                      LossyCase{"IrreversibleTiles", {"-I", "-t", "64,64", "-r", "10"}, 2, 0.3}),
    [](const ::testing::TestParamInfo<LossyCase>& info) { return std::string(info.param.name); });

// Chroma sub-sampled by 2 is replicated onto the grid of component 0.
TEST(JpxModule, SubsampledComponentsAreReplicated) {
  TempDir dir;
  std::vector<std::string> options;
  const std::string input = WriteOpjSource(dir, OpjSource::subsampled, options);
  const Image8 ours = ModuleDecode(CompressTo(dir, input, "out.j2k", options), false);
  ASSERT_EQ(ours.width, 200);
  ASSERT_EQ(ours.height, 150);
  ASSERT_EQ(ours.channels, 3);
  int wrong = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint8_t* pixel = &ours.samples[size_t(y * 200 + x) * 3];
      wrong += pixel[0] != (x + y) % 256;
      // Integer division gives the four pixels of a 2x2 cell one chroma value: x 10 or 11 with y 6
      // or 7 expects 5 * 3 = 15 in the second channel and 16 in the third. The values are computed
      // here instead of being taken from opj_decompress.
      for (int c = 0; c < 2; ++c) wrong += pixel[1 + c] != ((x / 2) * (y / 2) + c) % 256;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The sample a grid position takes from a component expanded `factor`
// times: each sample covers the `factor` positions of its own cell.
int Replicated(int position, int factor, int last) { return std::min(position / factor, last); }

// Components sub-sampled differently, the first one included: the image
// comes out at the resolution of the finest component on each axis, every
// component replicated onto that grid.
TEST(JpxModule, TheFinestComponentSetsTheResolution) {
  TempDir dir;
  struct Case {
    const char* name;
    // Indexed by component, with the vertical factors first. The second case therefore gives
    // component 0 the factors dy 1, dx 2 and component 1 the factors dy 2, dx 1.
    int dy[2], dx[2];
  };
  const Case cases[] = {
      {"first 4x4, second whole", {4, 1}, {4, 1}},
      {"first halved across, second halved down", {1, 2}, {2, 1}},
      {"both 2x2", {2, 2}, {2, 2}},
  };
  const int width = 64, height = 48;
  auto value = [](int c, int y, int x) { return (x * 3 + y * 7 + c * 50) % 256; };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string raw;
    for (int c = 0; c < 2; ++c) {
      // A sub-sampled component has the size divided by its factor, rounded up. The raw file holds
      // the components one after the other, each at its own size.
      for (int y = 0; y < (height + test.dy[c] - 1) / test.dy[c]; ++y) {
        for (int x = 0; x < (width + test.dx[c] - 1) / test.dx[c]; ++x)
          raw.push_back(char(value(c, y, x)));
      }
    }
    WriteFileBytes(dir.Join("two.raw"), raw);
    // opj_compress wants the horizontal factor first, the reverse of the struct: the second case
    // becomes "64,48,2,8,u@2x1:1x2".
    const std::string format = std::to_string(width) + "," + std::to_string(height) + ",2,8,u@" +
                               std::to_string(test.dx[0]) + "x" + std::to_string(test.dy[0]) + ":" +
                               std::to_string(test.dx[1]) + "x" + std::to_string(test.dy[1]);
    const Image8 ours = ModuleDecode(
        CompressTo(dir, dir.Join("two.raw"), "two.j2k", {"-F", format, "-n", "3"}), false);
    // The output grid takes the smaller factor on each axis, even if no single component has both.
    // The second case comes out at 64 x 48, while two 2x2 components give 32 x 24 with nothing to
    // replicate.
    const int fine_y = std::min(test.dy[0], test.dy[1]), fine_x = std::min(test.dx[0], test.dx[1]);
    ASSERT_EQ(ours.width, width / fine_x);
    ASSERT_EQ(ours.height, height / fine_y);
    ASSERT_EQ(ours.channels, 2);
    int wrong = 0;
    for (int y = 0; y < ours.height; ++y) {
      for (int x = 0; x < ours.width; ++x) {
        for (int c = 0; c < 2; ++c) {
          // The factor is relative to the output grid, not to the full canvas. With a 4x4 first
          // component beside a whole one, column 63 reads sample 63 / 4 = 15, the last it has;
          // when both are 2x2 the factor is 1.
          const int own_y = Replicated(y, test.dy[c] / fine_y, (height - 1) / test.dy[c]);
          const int own_x = Replicated(x, test.dx[c] / fine_x, (width - 1) / test.dx[c]);
          wrong +=
              ours.samples[size_t(y * ours.width + x) * 2 + size_t(c)] != value(c, own_y, own_x);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kqtest
