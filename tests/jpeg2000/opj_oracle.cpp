/*
 * Writes test images of 200 by 150 samples from simple formulas, has opj_compress turn them into
 * code-streams, and parses the text that opj_dump prints into a structure. WriteOpjSource yields a
 * path and the options raw input needs, and both go on to OpjCompress. OpjDump walks the report
 * with one cursor that moves forward as numbers are read, so the fields have to be read in the
 * order the tool prints them. A missing tool, a failing run or a missing prefix ends in
 * std::runtime_error.
 */
#include "tests/jpeg2000/opj_oracle.h"

#include <regex>
#include <stdexcept>

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"

namespace kqtest {

namespace {

// The same size is spelled out in the PGM and PPM headers and in the `-F` options below, so all of
// them have to change together.
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// Looks the tool up first, so that a missing installation gives its own message; a non-zero exit
// reports both output streams.
std::string RunTool(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = FindOnPath(name);
  if (program.empty()) throw std::runtime_error(name + " is not installed (libopenjp2-tools)");
  const ProcessResult result = RunProgram(program, arguments);
  if (!result.ExitedWith(0)) {
    throw std::runtime_error(name + " failed: " + result.out + result.err);
  }
  return result.out;
}

// The integer after the next `prefix` (such as "x0=") in `text` from
// `position` on, decimal or hexadecimal after 0x; moves `position` past it.
int NextValue(const std::string& text, const std::string& prefix, size_t& position) {
  const size_t found = text.find(prefix, position);
  if (found == std::string::npos) throw std::runtime_error("opj_dump reports no " + prefix);
  position = found + prefix.size();
  size_t used = 0;
  // Base 0 lets std::stoi choose the base from the text: "200" gives 200 and "0x1f" gives 31.
  // `used` is the count of characters taken, which moves the cursor just behind the number.
  const int value = std::stoi(text.substr(position), &used, 0);
  position += used;
  return value;
}

// Collects the "(a,b)" pairs on the rest of the line from `key` on. `position` is passed by value,
// so the caller's cursor stays put and the next NextValue searches from the same place. A key that
// is not found makes substr throw std::out_of_range.
std::vector<std::pair<int, int>> Pairs(const std::string& text, const std::string& key,
                                       size_t position) {
  const size_t start = text.find(key, position);
  const size_t end = text.find('\n', start);
  const std::string line = text.substr(start, end - start);
  std::vector<std::pair<int, int>> pairs;
  static const std::regex pair_pattern(R"(\((\d+),(\d+)\))");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), pair_pattern);
       it != std::sregex_iterator(); ++it) {
    pairs.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  }
  return pairs;
}

}  // namespace

std::string WriteGrayPgm(const TempDir& dir) {
  std::string data = "P5\n200 150\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    // Wraps at 256: x = 100, y = 10 gives 350, stored as 94.
    for (int x = 0; x < kWidth; ++x) data.push_back(char((x * 3 + y * 5) % 256));
  }
  WriteFileBytes(dir.Join("gray.pgm"), data);
  return dir.Join("gray.pgm");
}

std::string WriteColourPpm(const TempDir& dir) {
  std::string data = "P6\n200 150\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The three channels of a pixel lie side by side, as PPM wants; x + y = 10 gives 70, 140 and
      // 210.
      for (int c = 1; c <= 3; ++c) data.push_back(char(((x + y) * c * 7) % 256));
    }
  }
  WriteFileBytes(dir.Join("colour.ppm"), data);
  return dir.Join("colour.ppm");
}

std::string WriteSigned12Raw(const TempDir& dir) {
  std::string data;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The sum peaks at 199 * 13 + 149 * 7 = 3630, so samples run from -2048 to 1582. The cast
      // keeps the two's complement bits: -2048 becomes 0xF800, written as F8 00.
      const uint16_t sample = uint16_t((x * 13 + y * 7) % 4096 - 2048);
      data.push_back(char(sample >> 8));
      data.push_back(char(sample));
    }
  }
  WriteFileBytes(dir.Join("signed12.raw"), data);
  return dir.Join("signed12.raw");
}

// Planes follow one another: 30000 bytes of the full-size one, then two of 100 by 75, 7500 bytes
// each. The `-F` text in WriteOpjSource has to describe this layout.
std::string WriteSubsampledRaw(const TempDir& dir) {
  std::string data;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) data.push_back(char((x + y) % 256));
  }
  for (int c = 0; c < 2; ++c) {
    for (int y = 0; y < kHeight / 2; ++y) {
      for (int x = 0; x < kWidth / 2; ++x) data.push_back(char((x * y + c) % 256));
    }
  }
  WriteFileBytes(dir.Join("subsampled.raw"), data);
  return dir.Join("subsampled.raw");
}

std::string WriteOpjSource(const TempDir& dir, OpjSource source,
                           std::vector<std::string>& options) {
  // PGM and PPM carry their size in a header; the raw forms have none, so size, depth, sign and
  // sub-sampling go into `options`.
  switch (source) {
    case OpjSource::gray:
      return WriteGrayPgm(dir);
    case OpjSource::colour:
      return WriteColourPpm(dir);
    case OpjSource::signed12:
      options.insert(options.end(), {"-F", "200,150,1,12,s@1x1"});
      return WriteSigned12Raw(dir);
    case OpjSource::subsampled:
      options.insert(options.end(), {"-F", "200,150,3,8,u@1x1:2x2:2x2"});
      return WriteSubsampledRaw(dir);
  }
  return "";
}

std::string OpjCompress(const TempDir& dir, const std::string& input,
                        const std::vector<std::string>& options) {
  // The name is fixed, so a second run in the same directory replaces the file; callers keep the
  // returned bytes.
  const std::string output = dir.Join("out.j2k");
  std::vector<std::string> arguments = {"-i", input, "-o", output};
  arguments.insert(arguments.end(), options.begin(), options.end());
  RunTool("opj_compress", arguments);
  return ReadFileBytes(output);
}

OpjFacts OpjDump(const std::string& path, bool verbose) {
  const std::string text = RunTool("opj_dump", verbose ? std::vector<std::string>{"-i", path, "-v"}
                                                       : std::vector<std::string>{"-i", path});
  OpjFacts facts;
  size_t at = text.find("Image info");
  if (at == std::string::npos) throw std::runtime_error("opj_dump reports no image");
  facts.x0 = NextValue(text, "x0=", at);
  facts.y0 = NextValue(text, "y0=", at);
  facts.x1 = NextValue(text, "x1=", at);
  facts.y1 = NextValue(text, "y1=", at);
  facts.numcomps = NextValue(text, "numcomps=", at);
  // The count sizes the vector before both component loops, which fill the same entries from two
  // sections of the report.
  facts.components.resize(size_t(facts.numcomps));
  for (OpjComponentFacts& c : facts.components) {
    c.dx = NextValue(text, "dx=", at);
    c.dy = NextValue(text, "dy=", at);
    c.prec = NextValue(text, "prec=", at);
    c.sgnd = NextValue(text, "sgnd=", at);
  }
  // If this heading is absent the cursor becomes npos, and the next NextValue throws.
  at = text.find("Codestream info from main header", at);
  facts.tx0 = NextValue(text, "tx0=", at);
  facts.ty0 = NextValue(text, "ty0=", at);
  facts.tdx = NextValue(text, "tdx=", at);
  facts.tdy = NextValue(text, "tdy=", at);
  facts.tw = NextValue(text, "tw=", at);
  facts.th = NextValue(text, "th=", at);
  facts.csty = NextValue(text, "csty=", at);
  facts.prg = NextValue(text, "prg=", at);
  facts.numlayers = NextValue(text, "numlayers=", at);
  facts.mct = NextValue(text, "mct=", at);
  for (OpjComponentFacts& c : facts.components) {
    c.csty = NextValue(text, "csty=", at);
    c.numresolutions = NextValue(text, "numresolutions=", at);
    // With "2^" in the prefix the value read is the exponent: "2^6" gives 6.
    c.cblkw = NextValue(text, "cblkw=2^", at);
    c.cblkh = NextValue(text, "cblkh=2^", at);
    c.cblksty = NextValue(text, "cblksty=", at);
    c.qmfbid = NextValue(text, "qmfbid=", at);
    c.precincts = Pairs(text, "preccintsize", at);
    c.qntsty = NextValue(text, "qntsty=", at);
    c.numgbits = NextValue(text, "numgbits=", at);
    c.steps = Pairs(text, "stepsizes", at);
    c.roishift = NextValue(text, "roishift=", at);
  }
  if (!verbose) return facts;
  facts.main_header_end = NextValue(text, "Main header end position=", at);
  // Stops the marker search at the first closing brace, so entries printed later in the report are
  // left out.
  const size_t list_end = text.find('}', at);
  static const std::regex marker_pattern(R"(type=0x([0-9a-f]+), pos=(\d+), len=(\d+))");
  for (auto it = std::sregex_iterator(text.begin() + long(at), text.begin() + long(list_end),
                                      marker_pattern);
       it != std::sregex_iterator(); ++it) {
    // The pattern leaves "0x" outside the group, hence the explicit base 16: "ff4f" gives 65359.
    facts.markers.push_back(
        {std::stoi((*it)[1], nullptr, 16), std::stoi((*it)[2]), std::stoi((*it)[3])});
  }
  return facts;
}

}  // namespace kqtest
