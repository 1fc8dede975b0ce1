// Damaged sources through the writer: every mutant that opens is written
// without a sanitizer report and in bounded time, and whatever is written
// reads in qpdf without reconstruction.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

using parsertest::OpenedFile;

namespace {

constexpr size_t kMutantsPerFixture = 80;
constexpr auto kMaxWriteTime = std::chrono::seconds(2);

TEST(PdfWriterHostile, MutantsAreWrittenSoundlyOrNotAtAll) {
  pdftest::ModuleScope modules;
  kqtest::TempDir folder;
  int written = 0;
  for (const parsertest::Fixture& fixture : parsertest::ValidFixtures()) {
    if (fixture.name == "junk prefix") continue;
    const std::vector<kqtest::Mutant> mutants =
        kqtest::MakeMutants(fixture.bytes, 0x5EED0000 + fixture.bytes.size(), kMutantsPerFixture);
    for (size_t i = 0; i < mutants.size(); ++i) {
      SCOPED_TRACE(fixture.name + ": " + mutants[i].description);
      const auto start = std::chrono::steady_clock::now();
      OpenedFile source(mutants[i].bytes);
      if (source.result() != 0) continue;
      const writertest::WriteResult result = writertest::WriteToMemory(source.document());
      EXPECT_LT(std::chrono::steady_clock::now() - start, kMaxWriteTime);
      if (!result.written) continue;
      ++written;
      const std::string path = folder.Join("mutant.pdf");
      parsertest::WriteFile(path, result.bytes);
      const writertest::ToolRun check = writertest::RunTool("qpdf", {"--check", path});
      const std::string report = check.out + check.err;
      EXPECT_EQ(report.find("damaged"), std::string::npos) << report;
      EXPECT_EQ(report.find("reconstruct"), std::string::npos) << report;
    }
  }
  // The mutants are no use if hardly any of them opens.
  EXPECT_GT(written, 150) << written;
}

}  // namespace
