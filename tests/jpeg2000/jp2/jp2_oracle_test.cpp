// JP2 files around a code-stream of the independent encoder, and the
// encoder's own JP2 output: the independent reader names where the
// code-stream starts, and ours stands there after reading the header.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "jpeg2000/jp2/jp2_box_codes.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kqtest;

ProcessResult RunOpjTool(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = FindOnPath(name);
  // A missing tool fails the test instead of skipping it, so a machine without the oracle can't
  // report success.
  if (program.empty()) ADD_FAILURE() << name << " is not installed (libopenjp2-tools)";
  return RunProgram(program, arguments);
}

// Where the independent reader starts reading the code-stream of the file
// at `path`, -1 when it does not say.
int OpjCodestreamOffset(const std::string& path) {
  const ProcessResult result = RunOpjTool("opj_dump", {"-i", path});
  // EXPECT is used because the ASSERT macros return without a value and can't stand in a function
  // that returns int.
  EXPECT_TRUE(result.ExitedWith(0)) << result.out << result.err;
  // The escaped parentheses match literally and the inner pair captures the digits: "main header
  // (119)" gives 119. Being static, the pattern is compiled once for all cases.
  static const std::regex pattern(R"(Start to read j2k main header \((\d+)\))");
  std::smatch match;
  // Both streams are searched, so it does not matter which one the tool writes the line to.
  const std::string text = result.out + result.err;
  return std::regex_search(text, match, pattern) ? std::stoi(match[1]) : -1;
}

struct OracleCase {
  std::string name;
  std::string file;
};

TEST(Jp2Oracle, TheCodestreamStartsWhereTheIndependentReaderFindsIt) {
  TempDir dir;
  const std::string colour = OpjCompress(dir, WriteColourPpm(dir), {});
  const std::string grey = OpjCompress(dir, WriteGrayPgm(dir), {});
  const std::string profile = SavedProfile(cmsCreate_sRGBProfile(), 2.1);

  const std::string start = Jp2SignatureBox() + Jp2FileTypeBox();
  const std::string header = Jp2HeaderBox(BasicHeaderSubBoxes());
  IhdrFields one_component;
  one_component.components = 1;
  std::vector<uint64_t> palette;
  // Entry v holds v, 255 - v and v / 2, for example 200, 55, 100. All stay below 256 and so fit
  // the 8-bit columns, which the box states as 7, the depth minus one.
  for (uint64_t v = 0; v < 256; ++v) palette.insert(palette.end(), {v, 255 - v, v / 2});
  // The code-stream has a single component. Each cmap row sends component 0 through the palette
  // (type 1) to another column, so the file still has the three colours that the last check of the
  // loop expects.
  const std::string palette_header =
      Jp2HeaderBox(IhdrBox(one_component) + ColrEnumeratedBox(16) +
                   PclrBox(256, {7, 7, 7}, palette) + CmapBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}));

  // The files differ in what stands before the code-stream or in how its box states its length,
  // which is what moves the offset to be found. The grey code-stream goes with the palette header,
  // the colour one with the three-component headers.
  const std::vector<OracleCase> cases = {
      {"extended-length code-stream box", start + header + Jp2ExtendedBox("jp2c", colour)},
      {"rubber-length code-stream box", start + header + Jp2RubberBox("jp2c", colour)},
      {"unknown and repeated boxes", start + Jp2Box("uuid", std::string(24, 'u')) +
                                         Jp2Box("xml ", "<a/>") + header + header +
                                         Jp2Box("free", "") + Jp2CodestreamBox(colour)},
      {"palette through cmap", start + palette_header + Jp2CodestreamBox(grey)},
      {"channel definitions",
       start + Jp2HeaderBox(BasicHeaderSubBoxes() + CdefBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}})) +
           Jp2CodestreamBox(colour)},
      {"resolution",
       start +
           Jp2HeaderBox(BasicHeaderSubBoxes() +
                        ResBox(ResolutionSubBox("resc") +
                               ResolutionSubBox("resd", {3000, 254, 3000, 254, 0, 0}))) +
           Jp2CodestreamBox(colour)},
      {"restricted profile",
       start + Jp2HeaderBox(IhdrBox() + ColrProfileBox(2, profile)) + Jp2CodestreamBox(colour)},
      {"unrestricted profile",
       start + Jp2HeaderBox(IhdrBox() + ColrProfileBox(3, profile)) + Jp2CodestreamBox(colour)},
  };

  const std::string encoded = dir.Join("encoded.jp2");
  RunOpjTool("opj_compress", {"-i", WriteColourPpm(dir), "-o", encoded});
  std::vector<OracleCase> all = cases;
  all.push_back({"the encoder's own file", ReadFileBytes(encoded)});

  for (const OracleCase& c : all) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Join("case.jp2");
    WriteFileBytes(path, c.file);
    const int offset = OpjCodestreamOffset(path);
    // Stops the case when the tool named no offset (-1), as the comparisons below would mean
    // nothing.
    ASSERT_GT(offset, 0);
    // A full decode shows that the independent tool accepts the whole file and not just its
    // header, so a disagreement below can't be put down to a malformed test file.
    const ProcessResult decoded =
        RunOpjTool("opj_decompress", {"-i", path, "-o", dir.Join("case.tif")});
    EXPECT_TRUE(decoded.ExitedWith(0)) << decoded.out << decoded.err;

    for (bool seekable : kSourceKinds) {
      SCOPED_TRACE(SourceKindName(seekable));
      Jp2Reader reader(c.file, seekable);
      ASSERT_TRUE(reader.OpenAndReadHeader());
      EXPECT_EQ(reader.source.get_box_type(), jp2_codestream_4cc);
      // The locator gives the start of the box, so its header length is added to reach the first
      // content byte. A box at 100 with a 16-byte extended header must give 116, with a plain
      // 8-byte one 108.
      EXPECT_EQ(reader.source.get_locator().file_offset + reader.source.get_box_header_length(),
                offset);
      uint8_t marker[2] = {};
      // Reading shows that the source really stands at that offset: the two bytes must equal those
      // of the file there, and be the start-of-code-stream marker FF 4F.
      ASSERT_EQ(reader.source.read(marker, 2), 2);
      EXPECT_EQ(std::string(marker, marker + 2), c.file.substr(size_t(offset), 2));
      EXPECT_EQ(marker[0], 0xFF);
      EXPECT_EQ(marker[1], 0x4F);
      EXPECT_GE(reader.source.get_channels().get_colour_count(), 3);
    }
  }
}

}  // namespace
