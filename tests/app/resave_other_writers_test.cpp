// Files that other programs wrote, updated or damaged, re-saved through the
// PDF route: the copy reads in qpdf without reconstruction, holds every
// object its source holds (references resolved, so an object lost to a
// wrong generation or a misplaced entry shows), and renders and reads as
// its source does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/routes.h"
#include "tests/app/app_machine.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/qpdf_objects.h"
#include "tests/support/temp_dir.h"

namespace {

kqtest::ProcessResult RunOracle(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = kqtest::FindOnPath(name);
  if (program.empty()) {
    ADD_FAILURE() << name << " is not installed (./test.sh installs it)";
    return {};
  }
  kqtest::ProcessOptions options;
  return kqtest::RunProgram(program, arguments, options);
}

void ExpectQpdfAcceptsAsIs(const std::string& path) {
  const kqtest::ProcessResult check = RunOracle("qpdf", {"--check", path});
  EXPECT_TRUE(check.ExitedWith(0)) << check.out << check.err;
  EXPECT_EQ((check.out + check.err).find("reconstruct"), std::string::npos) << check.out;
}

std::string Render(const std::string& path) {
  const kqtest::ProcessResult run = RunOracle("pdftoppm", {"-r", "30", path});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  return run.out;
}

std::string Text(const std::string& path) {
  return RunOracle("pdftotext", {"-l", "1", path, "-"}).out;
}

class PdfResaveOtherWriters : public apptest::LibraryMachineTest {
 protected:
  kqtest::TempDir folder_;
};

TEST_F(PdfResaveOtherWriters, CopiesHoldEveryObjectOfTheirSource) {
  for (const kqtest::OtherWriterFixture& fixture : kqtest::OtherWriterFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::string source = folder_.Join("source.pdf");
    const std::string copy = folder_.Join("copy.pdf");
    kqtest::WriteFileBytes(source, fixture.bytes);
    const int result =
        ResavePdfWithProducer(apptest::Wide(source).c_str(), apptest::Wide(copy).c_str());
    EXPECT_EQ(result, 0);
    if (result != 0) continue;
    ExpectQpdfAcceptsAsIs(copy);
    // Other readers give up on a file cut short: the copy matches it as it
    // was before the cut.
    const std::string reference = folder_.Join("reference.pdf");
    kqtest::WriteFileBytes(reference, fixture.intact.empty() ? fixture.bytes : fixture.intact);
    kqtest::ExpectSameObjects(kqtest::ResolvedObjects(reference), kqtest::ResolvedObjects(copy));
    EXPECT_TRUE(Render(reference) == Render(copy)) << "the copy renders otherwise";
    EXPECT_NE(Text(copy).find(fixture.page_text), std::string::npos) << Text(copy);
  }
}

// Objects stored under generation 2 are written as generation 0 and
// encrypted again with that generation's key: qpdf reads their strings and
// streams in the clear.
TEST_F(PdfResaveOtherWriters, EncryptedGenerationTwoObjectsDecryptInTheCopy) {
  const struct {
    const char* layout;
    const char* object;
    const char* shows;
  } objects[] = {
      {"generations", "--show-object=6", "/Contents (A square note)"},
      {"generations", "--show-object=8", "/Title (Generation two)"},
      {"generations", "--show-object=4", "(Generation two) Tj"},
      {"mixed", "--show-object=8", "/Title (Updated title)"},
      {"mixed", "--show-object=4", "(Updated text) Tj"},
  };
  for (const char* method : {"rc4", "aes"}) {
    for (const char* layout : {"generations", "mixed"}) {
      SCOPED_TRACE(std::string(method) + " " + layout);
      const std::string source = folder_.Join("source.pdf");
      const std::string copy = folder_.Join("copy.pdf");
      kqtest::WriteFileBytes(source, kqtest::EncryptedOtherWriterFile(method, layout));
      ASSERT_EQ(
          ResavePdfWithProducer(apptest::Wide(source).c_str(), apptest::Wide(copy).c_str()), 0);
      for (const auto& o : objects) {
        if (std::string(o.layout) != layout) continue;
        const kqtest::ProcessResult shown =
            RunOracle("qpdf", {o.object, "--filtered-stream-data", copy});
        EXPECT_NE(shown.out.find(o.shows), std::string::npos) << o.object << ": " << shown.out;
      }
    }
  }
}

}  // namespace
