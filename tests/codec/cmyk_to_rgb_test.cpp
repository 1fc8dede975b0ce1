/*
 * Tests the CMYK to RGB conversion against its committed grid of nine nodes per ink. The grid is
 * first compared with its generator's output and with known colours; CommittedGrid then parses it
 * so that table results can be checked at the nodes. Further tests cover values between nodes, the
 * luminance trend as ink is added, and the float entry, which is compared with the byte table.
 */
#include "codec/cmyk_to_rgb.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"

namespace {

using Rgb = std::array<int, 3>;

const std::string kGenerator = std::string(KQ_SOURCE_DIR) + "/codec/make_cmyk_to_rgb_grid.py";
const std::string kCommittedGrid = std::string(KQ_SOURCE_DIR) + "/codec/cmyk_to_rgb_grid.inc";

// Reads in binary mode so the text can be compared byte for byte. A file that cannot be opened
// yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The committed grid's nodes, in entry order.
std::vector<Rgb> CommittedGrid() {
  std::istringstream text(ReadFile(kCommittedGrid));
  std::vector<Rgb> grid;
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("//", 0) == 0) continue;
    // With commas turned into spaces, stream extraction reads the numbers directly. A line may
    // hold several triples, but a triple split across two lines would be lost.
    for (char& ch : line) ch = ch == ',' ? ' ' : ch;
    std::istringstream values(line);
    Rgb rgb;
    while (values >> rgb[0] >> rgb[1] >> rgb[2]) grid.push_back(rgb);
  }
  return grid;
}

// Black varies fastest and cyan slowest. Entry(8, 0, 0, 0) is 8 * 729 = 5832, and the last node,
// all eights, is 6560.
int Entry(int c, int m, int y, int k) { return ((c * 9 + m) * 9 + y) * 9 + k; }

Rgb Table(int c, int m, int y, int k) {
  uint8_t r, g, b;
  CmykToRgbTable(uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k), &r, &g, &b);
  return {r, g, b};
}

// Relative luminance of sRGB bytes, on a 0-255 scale.
double Luminance(const Rgb& rgb) {
  // The bytes are linearised before weighting. The weights add up to 1, so white gives 255 and
  // black 0.
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    const double v = rgb[i] / 255.0;
    linear[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return 255.0 * (0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]);
}

TEST(CmykTable, GeneratorReproducesTheCommittedGrid) {
  const std::string python = kqtest::FindOnPath("python3");
  ASSERT_FALSE(python.empty());
  const kqtest::ProcessResult result = kqtest::RunProgram(python, {kGenerator});
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  // Compared as a bool, so a mismatch does not print both whole files.
  EXPECT_TRUE(result.out == ReadFile(kCommittedGrid));
}

TEST(CmykTable, GridHoldsTheMeasuredColours) {
  const std::vector<Rgb> grid = CommittedGrid();
  // 9 * 9 * 9 * 9 nodes. This must stop the test on failure, because the indexing below is
  // unchecked.
  ASSERT_EQ(grid.size(), 6561u);
  struct Case {
    int c, m, y, k;
    Rgb rgb;
  } cases[] = {
      {0, 0, 0, 0, {255, 255, 255}}, {8, 0, 0, 0, {0, 174, 239}},   {0, 8, 0, 0, {237, 0, 140}},
      {0, 0, 8, 0, {255, 241, 0}},   {0, 0, 0, 8, {34, 30, 31}},    {8, 8, 8, 0, {54, 53, 57}},
      {8, 8, 8, 8, {0, 0, 0}},       {4, 4, 4, 0, {142, 128, 124}}, {0, 0, 0, 4, {147, 149, 152}},
      {4, 4, 4, 4, {82, 74, 71}},
  };
  for (const Case& n : cases) {
    EXPECT_EQ(grid[Entry(n.c, n.m, n.y, n.k)], n.rgb)
        << "node " << n.c << "," << n.m << "," << n.y << "," << n.k;
  }
}

TEST(CmykTable, InksOnGridNodesGiveTheNodes) {
  const std::vector<Rgb> grid = CommittedGrid();
  ASSERT_EQ(grid.size(), 6561u);
  // Nodes are 32 ink steps apart. The loops end at node 7 because node 8 would need ink 256, which
  // does not fit in a byte.
  for (int c = 0; c < 8; ++c)
    for (int m = 0; m < 8; ++m)
      for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 8; ++k)
          ASSERT_EQ(Table(32 * c, 32 * m, 32 * y, 32 * k), grid[Entry(c, m, y, k)])
              << "node " << c << "," << m << "," << y << "," << k;
}

// Full ink is 255, one step short of node 8, so those results are interpolated: full magenta gives
// green 2 where the node itself has 0. Ink 128 falls exactly on node 4.
TEST(CmykTable, WorkedExamples) {
  struct Case {
    int c, m, y, k;
    Rgb rgb;
  } cases[] = {
      {255, 0, 0, 0, {0, 174, 239}}, {0, 255, 0, 0, {237, 2, 140}},
      {0, 0, 0, 255, {35, 31, 32}},  {128, 128, 128, 128, {82, 74, 71}},
      {0, 0, 0, 0, {255, 255, 255}}, {255, 255, 255, 255, {0, 0, 0}},
  };
  for (const Case& n : cases) {
    EXPECT_EQ(Table(n.c, n.m, n.y, n.k), n.rgb)
        << "inks " << n.c << "," << n.m << "," << n.y << "," << n.k;
  }
}

// Interpolation starts from the nearest node and adds each ink's step taken
// there. Where one ink's nearest node changes, the other inks' steps are
// taken from the new node, and light overprints darken less than the sum of
// their inks, so that crossing may lift luminance by a few 1/255. More ink
// never raises it beyond rounding while the raised ink keeps its nearest
// node, or while the other inks lie on nodes.
TEST(CmykTable, MoreInkNeverRaisesLuminance) {
  // A fixed seed repeats the same inks on every run.
  std::mt19937 random(20261212);
  // Rounds ink / 32 to the nearest node: ink 15 gives 7936 >> 13 = 0, and ink 16 gives 8192 >> 13
  // = 1.
  const auto nearest_node = [](int ink) { return (ink * 256 + 4096) >> 13; };
  for (int round = 0; round < 200000; ++round) {
    const bool others_on_nodes = round % 2 == 1;
    int inks[4];
    for (int& ink : inks) ink = others_on_nodes ? 32 * int(random() % 8) : int(random() % 256);
    const int which = int(random() % 4);
    // Replaced in both kinds of round, so the raised ink may start off a node even when the others
    // lie on nodes.
    inks[which] = int(random() % 256);
    const Rgb before = Table(inks[0], inks[1], inks[2], inks[3]);
    // Stays within 255. An ink already at 255 leaves a modulus of 1, so it is raised by 0.
    const int raised = inks[which] + int(random() % (256 - inks[which]));
    if (!others_on_nodes && nearest_node(raised) != nearest_node(inks[which])) continue;
    const int old_ink = inks[which];
    inks[which] = raised;
    const Rgb after = Table(inks[0], inks[1], inks[2], inks[3]);
    // The allowance of 1.0 on the 0-255 scale absorbs the rounding of the output bytes.
    ASSERT_LE(Luminance(after), Luminance(before) + 1.0)
        << "inks " << inks[0] << "," << inks[1] << "," << inks[2] << "," << inks[3]
        << " after raising ink " << which << " from " << old_ink;
  }
}

TEST(CmykTable, FloatInksRoundAndClamp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float inks[4];
    int bytes[4];  // the byte inks they must act as
  } cases[] = {
      {{0.5f, 0, 0, 0}, {128, 0, 0, 0}},             // 127.5 rounds up
      {{0, 0.498f, 0, 0}, {0, 127, 0, 0}},           // 126.99
      {{0, 0, 0.25f, 1.0f}, {0, 0, 64, 255}},        // 63.75
      {{-1.0f, 2.0f, nan, 0.5f}, {0, 255, 0, 128}},  // clamped, NaN as 0
  };
  for (const Case& n : cases) {
    float rgb[3];
    CmykToRgbFloat(n.inks[0], n.inks[1], n.inks[2], n.inks[3], &rgb[0], &rgb[1], &rgb[2]);
    // The expected colour comes from the byte table, so this checks just the conversion of float
    // inks to bytes and the scaling of the result to 0-1.
    const Rgb expected = Table(n.bytes[0], n.bytes[1], n.bytes[2], n.bytes[3]);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], expected[i] / 255.0f) << n.bytes[1];
  }
}

}  // namespace
