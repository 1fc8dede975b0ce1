// Every component of every tile pulled through the decoder's engines against
// the independent decoder's output: exact on the reversible path, within
// the rounding of each line form on the irreversible one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/transform/component_dump.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

namespace {

// A PGM or PPM of the given size with gradients, a sharp edge and noise.
std::string WritePnm(const kqtest::TempDir& dir, int width, int height, int channels,
                     uint32_t seed) {
  // The fixed seed makes the noise, and so the picture, the same on each run.
  std::mt19937 rng(seed);
  std::string data = std::string(channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                     std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Columns past two thirds of the width are raised by 200. At width 97 the edge falls at x
        // = 65, since 195 > 194; at width 2 no column passes the test and the picture has no edge.
        const int edge = (x * 3 > width * 2) ? 200 : 0;
        // The sum wraps at 256, which adds further sharp jumps: x = 96, y = 74, channel 0 gives
        // 192 + 222 + 200 = 614 plus noise, stored as 102 plus noise.
        data.push_back(char((x * (c + 2) + y * 3 + edge + int(rng() % 9)) % 256));
      }
    }
  }
  const std::string path = dir.Join(channels == 1 ? "image.pgm" : "image.ppm");
  kqtest::WriteFileBytes(path, data);
  return path;
}

// Black and white squares of 8: the strongest edges an 8-bit image has.
std::string WriteCheckerboard(const kqtest::TempDir& dir) {
  std::string data = "P5\n96 64\n255\n";
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) data.push_back(char(((x / 8 + y / 8) % 2) ? 255 : 0));
  }
  const std::string path = dir.Join("checkerboard.pgm");
  kqtest::WriteFileBytes(path, data);
  return path;
}

// Picks the picture MakeSource writes; the two sized kinds alone read the case's width and height.
enum class Source { gray, colour, signed12, subsampled, checkerboard, sized_gray, sized_colour };

// The tests fill this by position in braces, so a new field belongs at the end, with a default.
struct OracleCase {
  std::string name;
  Source source;
  std::vector<std::string> options;
  int width = 0, height = 0;  // of the sized sources
  int discard = 0;
  int most_levels = 0;  // when set, "-n" is the largest up to it the encoder accepts
};

// `options` is the caller's working copy, handed on to WriteOpjSource for the sources written
// there. The same vector must then go to the encoder, not the case's own list.
std::string MakeSource(const kqtest::TempDir& dir, const OracleCase& c,
                       std::vector<std::string>& options) {
  switch (c.source) {
    case Source::gray:
      return kqtest::WriteOpjSource(dir, kqtest::OpjSource::gray, options);
    case Source::colour:
      return kqtest::WriteOpjSource(dir, kqtest::OpjSource::colour, options);
    case Source::signed12:
      return kqtest::WriteOpjSource(dir, kqtest::OpjSource::signed12, options);
    case Source::subsampled:
      return kqtest::WriteOpjSource(dir, kqtest::OpjSource::subsampled, options);
    case Source::checkerboard:
      return WriteCheckerboard(dir);
    case Source::sized_gray:
      // Seeding from the size, 97 * 131 + 75 = 12782 for 97x75, gives cases of one shape the same
      // picture, so they differ only in their encoder options.
      return WritePnm(dir, c.width, c.height, 1, uint32_t(c.width * 131 + c.height));
    case Source::sized_colour:
      return WritePnm(dir, c.width, c.height, 3, uint32_t(c.width * 131 + c.height));
  }
  return "";
}

// Looks for "-I" as a whole list element; the answer decides between exact comparison and
// tolerances.
bool Irreversible(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (option == "-I") return true;
  }
  return false;
}

// Compresses the case's source once, has the independent decoder expand it once, then holds both
// line forms against that one result. The assertions return from this function alone, so a loop
// over cases goes on to the next one after a failure.
void CheckAgainstOracle(const kqtest::TempDir& dir, const OracleCase& c) {
  std::vector<std::string> options = c.options;
  const std::string input = MakeSource(dir, c, options);
  std::string codestream;
  if (c.most_levels > 0) {
    // "-n" counts resolutions, one more than the decompositions. Starting from 10, the loop walks
    // down until a stream comes back and stops after 2, so an accepted stream has at least one
    // level of transform.
    for (int levels = c.most_levels; codestream.empty() && levels > 1; --levels) {
      std::vector<std::string> with_levels = options;
      // A fresh copy for each attempt, or the refused "-n" pairs would pile up in the list.
      with_levels.insert(with_levels.end(), {"-n", std::to_string(levels)});
      // A runtime_error is taken as the encoder refusing this depth: the stream stays empty and
      // the next lower number is tried.
      try {
        codestream = kqtest::OpjCompress(dir, input, with_levels);
      } catch (const std::runtime_error&) {
      }
    }
    ASSERT_FALSE(codestream.empty()) << c.name;
  } else {
    codestream = kqtest::OpjCompress(dir, input, options);
  }
  const std::vector<kqtest::ComponentImage> expected =
      kqtest::OpjComponents(dir, codestream, c.discard);
  ASSERT_FALSE(expected.empty()) << c.name;
  const bool irreversible = Irreversible(options);
  for (bool sixteen_bit : {false, true}) {
    // The 16-bit form is tried up to 12 bits, so the signed 12-bit cases still run in both forms.
    // The first component's precision decides for them all.
    if (sixteen_bit && expected[0].precision > 12) continue;
    const std::string label = c.name + (sixteen_bit ? ", 16-bit lines" : ", 32-bit lines");
    kqtest::MessageCapture capture;
    std::vector<kqtest::ComponentImage> got;
    try {
      got = kqtest::DumpComponents(codestream, sixteen_bit, c.discard);
    } catch (int) {
      // A core error fails this line form but lets the other one run; the captured text says what
      // the decoder objected to.
      ADD_FAILURE() << label << ": core error " << capture.errors.text;
      continue;
    }
    ASSERT_EQ(got.size(), expected.size()) << label;
    for (size_t k = 0; k < got.size(); ++k) {
      const kqtest::ComponentDifference d = kqtest::CompareComponents(got[k], expected[k]);
      // Sizes and precisions must agree first, since the figures below mean nothing between unlike
      // images.
      ASSERT_EQ(d.mismatch, "") << label << " component " << k;
      if (!irreversible) {
        EXPECT_EQ(d.peak, 0) << label << " component " << k;
        continue;
      }
      // The limits are set for 8 bits and grow with the sample range. At 12 bits this is 4, so the
      // peak may reach 16 in 32-bit lines and 32 in 16-bit ones; below 8 bits the limits do not
      // shrink.
      const int above8 = std::max(expected[k].precision - 8, 0);
      const double peak = (sixteen_bit ? 2.0 : 1.0) * std::ldexp(1.0, above8);
      // A squared error grows with the square of the range, hence twice the exponent: 12 bits
      // allow 0.05 * 256 = 12.8 and 0.3 * 256 = 76.8.
      const double mean_square = (sixteen_bit ? 0.3 : 0.05) * std::ldexp(1.0, 2 * above8);
      EXPECT_LE(double(d.peak), peak) << label << " component " << k;
      EXPECT_LE(d.mean_square, mean_square) << label << " component " << k;
    }
  }
}

// Coarse resolutions of one row or one column, at odd and even positions,
// on both paths; tiles with offsets.
TEST(J2kComponentOracle, GeometriesOfEveryLevel) {
  kqtest::TempDir dir;
  std::vector<OracleCase> cases;
  struct Shape {
    int width, height;
  };
  for (const Shape& shape : {Shape{2, 40}, Shape{40, 2}, Shape{97, 75}}) {
    // Each level halves the start and rounds up, so parities change on the way down: 3,5 becomes
    // 2,3 and 2,4 becomes 1,2, while 0,0 stays even throughout.
    for (const char* offset : {"3,5", "2,4", "0,0"}) {
      for (bool irreversible : {false, true}) {
        OracleCase c;
        c.name = std::to_string(shape.width) + "x" + std::to_string(shape.height) + " -d " +
                 offset + (irreversible ? " 9/7" : " 5/3");
        c.source = Source::sized_gray;
        c.width = shape.width;
        c.height = shape.height;
        c.options = {"-d", offset};
        c.most_levels = 10;
        if (irreversible) c.options.push_back("-I");
        cases.push_back(c);
      }
    }
  }
  // The tile grid starts at 3,5 and the image at 7,9, so the outer tiles are cut short. Across,
  // the image covers 7 to 104 and tiles break at 43 and 83, giving widths of 36, 40 and 21; the
  // last row of tiles, from 77 to 84, is 7 high.
  cases.push_back({"tiles with offsets, 5/3", Source::sized_colour,
                   {"-t", "40,24", "-T", "3,5", "-d", "7,9", "-n", "3"}, 97, 75});
  cases.push_back({"tiles with offsets, 9/7", Source::sized_colour,
                   {"-t", "40,24", "-T", "3,5", "-d", "7,9", "-n", "3", "-I"}, 97, 75});
  cases.push_back({"tiles of 64, 5/3", Source::colour, {"-t", "64,64", "-n", "3"}});
  for (const OracleCase& c : cases) CheckAgainstOracle(dir, c);
}

// Quantisation by a step derived from the LL band's: the QCD of an
// irreversible stream rewritten to give the first step alone.
std::string WithDerivedSteps(const std::string& codestream) {
  kqtest::J2kHeaders headers = kqtest::SplitJ2kHeaders(codestream);
  for (kqtest::J2kSegment& segment : headers.segments) {
    // 0xFF5C is the QCD marker; other segments pass through unchanged.
    if (segment.code != 0xFF5C) continue;
    // The top three bits, the guard bits, are kept and the style below them becomes 1, derived:
    // 0x42 turns into 0x41. The two bytes after it are the first step, and the rest are dropped.
    segment.body = std::string(1, char((uint8_t(segment.body[0]) & 0xE0) | 1)) +
                   segment.body.substr(1, 2);
    // A marker segment's length counts its own two bytes, so the three-byte body gives 5.
    segment.length = segment.body.size() + 2;
  }
  return kqtest::JoinJ2kHeaders(headers, codestream);
}

TEST(J2kComponentOracle, ComponentsPrecisionsAndTransforms) {
  kqtest::TempDir dir;
  // The pairs run one source down both paths. With "-mct 0" the three colour components are coded
  // apart, with "-mct 1" through the colour transform, so both ways of pulling a tile's components
  // are covered.
  const std::vector<OracleCase> cases = {
      {"sub-sampled -s 2,2, 5/3", Source::colour, {"-s", "2,2", "-n", "4"}},
      {"sub-sampled -s 2,2, 9/7", Source::colour, {"-s", "2,2", "-n", "4", "-I"}},
      {"4:2:0 raw, 5/3", Source::subsampled, {"-n", "3"}},
      {"4:2:0 raw, 9/7", Source::subsampled, {"-n", "3", "-I"}},
      {"signed 12-bit, 5/3", Source::signed12, {"-n", "5"}},
      {"signed 12-bit, 9/7", Source::signed12, {"-n", "5", "-I"}},
      {"-mct 0, 5/3", Source::colour, {"-mct", "0"}},
      {"-mct 1, 5/3", Source::colour, {"-mct", "1"}},
      {"-mct 0, 9/7", Source::colour, {"-mct", "0", "-I"}},
      {"ROI up-shift, 5/3", Source::colour, {"-ROI", "c=0,U=12", "-n", "3"}},
      {"coder modes, 9/7", Source::colour, {"-M", "63", "-I", "-b", "16,16"}},
  };
  for (const OracleCase& c : cases) CheckAgainstOracle(dir, c);
}

TEST(J2kComponentOracle, DerivedStepsAndStrongEdges) {
  kqtest::TempDir dir;
  // Derived steps: the code-stream is rewritten, so the oracle is run here.
  std::vector<std::string> options = {"-I", "-n", "4"};
  const std::string colour = kqtest::WriteOpjSource(dir, kqtest::OpjSource::colour, options);
  // The coefficients stay as coded while their steps change, so the picture no longer matches the
  // source. That does no harm, as the two decoders are compared only with each other.
  const std::string derived = WithDerivedSteps(kqtest::OpjCompress(dir, colour, options));
  const std::vector<kqtest::ComponentImage> expected = kqtest::OpjComponents(dir, derived);
  ASSERT_EQ(expected.size(), 3u);
  for (bool sixteen_bit : {false, true}) {
    // No handler here: a core error leaves the test as an int and fails it.
    const std::vector<kqtest::ComponentImage> got = kqtest::DumpComponents(derived, sixteen_bit);
    ASSERT_EQ(got.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const kqtest::ComponentDifference d = kqtest::CompareComponents(got[k], expected[k]);
      EXPECT_EQ(d.mismatch, "");
      EXPECT_LE(d.peak, sixteen_bit ? 2 : 1) << "derived steps, component " << k;
    }
  }
  // Black against white: the first 9/7 step's fixed-point product passes
  // 32 bits.
  CheckAgainstOracle(dir, {"checkerboard, 9/7", Source::checkerboard, {"-I", "-n", "3"}});
}

TEST(J2kComponentOracle, DiscardedLevels) {
  kqtest::TempDir dir;
  // Five resolutions hold four decompositions, so discarding 4 leaves the LL band alone.
  for (int discard : {1, 2, 4}) {
    OracleCase reversible{"discard " + std::to_string(discard) + ", 5/3", Source::colour,
                          {"-n", "5"}};
    reversible.discard = discard;
    CheckAgainstOracle(dir, reversible);
    // The offset makes the reduced size depend on rounding both edges up: at 4 discarded levels
    // columns 3 to 100 become 1 to 7, six wide, and rows 5 to 80 become 1 to 5.
    OracleCase irreversible{"discard " + std::to_string(discard) + ", 9/7", Source::sized_gray,
                            {"-n", "5", "-I", "-d", "3,5"}, 97, 75};
    irreversible.discard = discard;
    CheckAgainstOracle(dir, irreversible);
  }
}

}  // namespace

namespace {

// Damaged code-streams, lossless without transform and irreversible with
// five levels: each decode ends in a core error or in planes, and asks for
// no huge block.
TEST(J2kComponentOracle, MutantsEndInACoreErrorOrPlanes) {
  kqtest::TempDir dir;
  std::vector<std::string> options;
  const std::string colour = kqtest::WriteOpjSource(dir, kqtest::OpjSource::colour, options);
  const std::vector<std::string> fixtures = {
      kqtest::OpjCompress(dir, colour, {"-n", "1", "-b", "16,16", "-M", "63"}),
      kqtest::OpjCompress(dir, colour, {"-I", "-t", "128,64", "-r", "30,10"}),
  };
  kqtest::LargestRequestWatcher watcher;
  int planes = 0, errors = 0;
  uint64_t seed = 42;
  for (const std::string& fixture : fixtures) {
    // Each fixture has its own fixed seed, 42 and then 43, so a failing mutant can be made again.
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(fixture, seed++, 40)) {
      for (bool sixteen_bit : {false, true}) {
        SCOPED_TRACE(mutant.description);
        kqtest::MessageCapture quiet;
        // An int is the one accepted failure; an exception of another type escapes and fails the
        // test.
        try {
          kqtest::DumpComponents(mutant.bytes, sixteen_bit);
          ++planes;
        } catch (int) {
          ++errors;
        }
        ASSERT_LT(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
      }
    }
  }
  // Both outcomes must occur in number. Otherwise the damage would be stopping each decode early,
  // or hardly touching it, and the loop would prove little.
  EXPECT_GT(planes, 10);
  EXPECT_GT(errors, 10);
}

}  // namespace
