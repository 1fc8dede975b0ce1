// The JPEG 2000 module against opj_decompress, on files opj_compress makes.
#include <gtest/gtest.h>

#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"

namespace kqtest {
namespace {

struct ExactCase {
  const char* name;
  OpjSource source;
  const char* output;  // out.j2k or out.jp2
  std::vector<std::string> options;
};

class JpxModuleExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(JpxModuleExact, MatchesTheReferenceDecode) {
  const ExactCase& test = GetParam();
  TempDir dir;
  std::vector<std::string> options = test.options;
  const std::string input = WriteOpjSource(dir, test.source, options);
  const std::string bytes = CompressTo(dir, input, test.output, options);
  const Image8 reference = ReferenceDecode(dir, dir.Join(test.output));
  const Image8 ours = ModuleDecode(bytes, false);
  const Difference difference = Compare(ours, reference);
  EXPECT_EQ(difference.peak, 0);
  EXPECT_EQ(difference.mse, 0);
}

INSTANTIATE_TEST_SUITE_P(
    JpxModule, JpxModuleExact,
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
        ExactCase{"Roi", OpjSource::gray, "out.j2k", {"-ROI", "c=0,U=5"}},
        ExactCase{"Poc", OpjSource::colour, "out.j2k", {"-POC", "T1=0,0,1,3,2,CPRL/T1=0,0,6,3,3,LRCP"}},
        ExactCase{"Signed12", OpjSource::signed12, "out.j2k", {}},
        ExactCase{"SubsampledChroma", OpjSource::subsampled, "out.j2k", {}},
        ExactCase{"SubsampledComponentZero", OpjSource::colour, "out.j2k", {"-s", "2,2"}}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kqtest
