// The jbig2-decode program, run as a user would: files and embedded streams
// with globals decode to the PBM jbig2dec writes; broken data gives exit 1,
// the decoder's message and no output file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/codec/jbig2/jbig2dec_oracle.h"
#include "tests/codec/jbig2/symbol_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

ProcessResult Decode(const TempDir& dir, const ByteVector& input, const ByteVector& globals = {}) {
  WriteFileBytes(dir.Join("in.jb2"), std::string(input.begin(), input.end()));
  std::vector<std::string> arguments = {dir.Join("in.jb2"), dir.Join("out.pbm")};
  if (!globals.empty()) {
    WriteFileBytes(dir.Join("globals.jb2"), std::string(globals.begin(), globals.end()));
    arguments.push_back(dir.Join("globals.jb2"));
  }
  return RunProgram(BuiltProgram("jbig2-decode"), arguments);
}

TEST(Jbig2DecodeProgram, FilesAndEmbeddedStreamsAgreeWithJbig2dec) {
  TempDir dir;
  const TestBitmap image = MakeTestBitmap(TestPattern::kText, 77, 45, 4);
  ByteVector file = FileHeader(true, 1);
  const ByteVector body = GenericPageStream(image, NominalGeneric(0, true));
  file.insert(file.end(), body.begin(), body.end());
  ProcessResult result = Decode(dir, file);
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_TRUE(ParsePbm(ReadFileBytes(dir.Join("out.pbm"))) == image);
  EXPECT_TRUE(Jbig2decFile(file) == image);

  // A text region over a dictionary in the global segments.
  const std::vector<TestBitmap> glyphs = Glyphs(5, 8);
  const ByteVector globals = Sequential({Segment(1, 0, DirectDictionary(glyphs))});
  const auto instances = Row(glyphs.size(), glyphs);
  TextRegionOptions text;
  TestSegment region = Segment(
      0, 6, TextRegionData(TextRegionInfo(), 5, glyphs, instances, text), {1});
  const ByteVector page = Sequential(PageSegments(kPageWidth, kPageHeight, {region}, 2));
  result = Decode(dir, page, globals);
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  const TestBitmap decoded = ParsePbm(ReadFileBytes(dir.Join("out.pbm")));
  EXPECT_TRUE(decoded == ExpectedPage(glyphs, instances, text));
  EXPECT_TRUE(decoded == Jbig2decEmbedded(page, globals));
}

TEST(Jbig2DecodeProgram, BrokenDataExitsWithTheMessageAndNoFile) {
  TempDir dir;
  TestSegment region = Segment(0, 6, TextRegionData(TextRegionInfo(), 0, {}, {}, {}), {1});
  const ProcessResult result =
      Decode(dir, Sequential(PageSegments(kPageWidth, kPageHeight, {region}, 2)));
  EXPECT_TRUE(result.ExitedWith(1));
  EXPECT_NE(result.err.find("text region segment : can't find refered to segments"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(Exists(dir.Join("out.pbm")));
  EXPECT_TRUE(RunProgram(BuiltProgram("jbig2-decode"), {dir.Join("missing.jb2")}).ExitedWith(1));
}

TEST(Jbig2DecodeProgram, PageTooLargeSaysItsSizeAndTheLimit) {
  TempDir dir;
  const ProcessResult result =
      Decode(dir, Sequential({Segment(0, 48, PageInfoData(1u << 24, 2048)), Segment(1, 49)}));
  EXPECT_TRUE(result.ExitedWith(1));
  EXPECT_NE(result.err.find("a page of 16777216 x 2048 pixels needs 4294967296 bytes, more than "
                            "the limit of 2147483647 bytes"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("does not decode"), std::string::npos) << result.err;
  EXPECT_FALSE(Exists(dir.Join("out.pbm")));
}

}  // namespace
}  // namespace kqtest
