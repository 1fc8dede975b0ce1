// Damaged sources through the writer: every mutant that opens is written
// without a sanitizer report and in bounded time, and whatever is written
// reads in qpdf without reconstruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

using parsertest::OpenedFile;

namespace {

constexpr size_t kMutantsPerFixture = 80;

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
      OpenedFile source(mutants[i].bytes);
      if (source.result() != 0) continue;
      const writertest::WriteResult result = writertest::WriteToMemory(source.document());
      if (!result.written) continue;
      ++written;
      const std::string path = folder.Join("mutant.pdf");
      kqtest::WriteFileBytes(path, result.bytes);
      const writertest::ToolRun check = writertest::RunTool("qpdf", {"--check", path});
      const std::string report = check.out + check.err;
      EXPECT_EQ(report.find("damaged"), std::string::npos) << report;
      EXPECT_EQ(report.find("reconstruct"), std::string::npos) << report;
    }
  }
  // The mutants are no use if hardly any of them opens.
  EXPECT_GT(written, 150) << written;
}

// A key repeated in the source reads as its first value. Written twice, it
// would leave readers that take the last value (qpdf does) another file:
// here a trailer whose Root is an integer.
TEST(PdfWriterHostile, RepeatedKeysAreWrittenOnce) {
  pdftest::ModuleScope modules;
  kqtest::PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R /Root 7");
  parsertest::AddPages(builder, 1);
  builder.AddObject(9, "<< /Title (first) /Title (second) >>");
  builder.SetTrailer("Info", "9 0 R");
  // Big dictionaries are written by another path.
  std::string big = "<< /Title (first)";
  for (int i = 0; i < 40; ++i) big += " /K" + std::to_string(i) + " " + std::to_string(i);
  builder.AddObject(10, big + " /Title (second) /K7 (again) >>");
  builder.SetTrailer("Big", "10 0 R");
  builder.EndSection();
  OpenedFile source(builder.Finish());
  ASSERT_EQ(source.result(), 0);
  source.Text(9);  // loaded: serialised rather than copied
  source.Text(10);

  const struct {
    const char* name;
    uint32_t flags;
    const char* info;  // object 9 as read back; the update leaves it as it was
  } writes[] = {{"full", 0, "<</Title(first)>>"}, {"incremental", PdfCreator::kIncremental, ""}};
  for (const auto& write : writes) {
    SCOPED_TRACE(write.name);
    const writertest::WriteResult result = writertest::WriteToMemory(source.document(), write.flags);
    ASSERT_TRUE(result.written);
    const std::string trailer = result.bytes.substr(result.bytes.rfind("trailer"));
    EXPECT_EQ(trailer.find("/Root"), trailer.rfind("/Root")) << trailer;
    OpenedFile written(result.bytes);
    ASSERT_EQ(written.result(), 0);
    EXPECT_NE(written.parser().GetLastXrefOffset(), 0u);  // read as written, not rebuilt
    if (*write.info) {
      EXPECT_EQ(written.Text(9), write.info);
      const std::string big_written = written.Text(10);
      EXPECT_EQ(big_written.find("second"), std::string::npos) << big_written;
      EXPECT_EQ(big_written.find("again"), std::string::npos) << big_written;
      EXPECT_NE(big_written.find("/K39 39"), std::string::npos) << big_written;
    }
  }
}

// An update over a source whose cross-reference data was rebuilt stands on
// its own: no Prev, and none of the source's XRefStm, which points into the
// broken data.
TEST(PdfWriterHostile, UpdateOfARebuiltSourceReadsAsWritten) {
  pdftest::ModuleScope modules;
  kqtest::PdfFileBuilder builder = parsertest::PagedBuilder("1.5", 2);
  builder.SetTrailer("XRefStm", "5");
  builder.EndSection();
  OpenedFile source(builder.Finish(123));
  ASSERT_EQ(source.result(), 0);
  ASSERT_EQ(source.parser().GetLastXrefOffset(), 0u);

  const writertest::WriteResult result =
      writertest::WriteToMemory(source.document(), PdfCreator::kIncremental);
  ASSERT_TRUE(result.written);
  const std::string trailer = result.bytes.substr(result.bytes.rfind("trailer"));
  EXPECT_EQ(trailer.find("XRefStm"), std::string::npos) << trailer;
  OpenedFile written(result.bytes);
  ASSERT_EQ(written.result(), 0);
  EXPECT_NE(written.parser().GetLastXrefOffset(), 0u);
  EXPECT_EQ(written.document()->GetPageCount(), 2);
}

// An update over rebuilt cross-reference data has no Prev: it lists only
// what the rebuilt table has in the file and what it writes itself. Objects
// read before the rebuild from an object stream, which no scan finds, are
// written into it, or they would read as free.
TEST(PdfWriterHostile, UpdateOfARebuiltSourceKeepsObjectsReadBeforeTheRebuild) {
  pdftest::ModuleScope modules;
  kqtest::PdfFileBuilder builder("1.5");
  parsertest::AddPages(builder, 2);
  // The stream's Root has no pages: the file is rebuilt after its Info was
  // read, and the scan finds the trailer below.
  builder.AddObject(7, "<< /Type /Catalog /Pages 8 0 R >>");
  builder.AddObject(8, "<< /Type /Pages /Kids [] /Count 0 >>");
  builder.AddObjectStream(10, {{9, "<< /Title (kept) >>"}});
  builder.AddRaw("trailer\n<< /Root 1 0 R /Info 9 0 R >>\n");
  builder.SetTrailer("Root", "7 0 R");
  builder.SetTrailer("Info", "9 0 R");
  kqtest::SectionOptions options;
  options.kind = kqtest::XrefKind::kStream;
  builder.EndSection(options);
  OpenedFile source(builder.Finish());
  ASSERT_EQ(source.result(), 0);
  ASSERT_EQ(source.parser().GetLastXrefOffset(), 0u);
  ASSERT_EQ(source.document()->GetPageCount(), 2);
  ASSERT_EQ(source.Text(9), "<</Title(kept)>>");

  const writertest::WriteResult result =
      writertest::WriteToMemory(source.document(), PdfCreator::kIncremental);
  ASSERT_TRUE(result.written);
  OpenedFile written(result.bytes);
  ASSERT_EQ(written.result(), 0);
  EXPECT_NE(written.parser().GetLastXrefOffset(), 0u);
  EXPECT_EQ(written.document()->GetPageCount(), 2);
  EXPECT_EQ(written.Text(9), "<</Title(kept)>>");
}

// A row naming the catalog as the object stream of another object: the
// catalog is still written, and the file still reads.
TEST(PdfWriterHostile, ObjectNamedAsAnObjectStreamIsKept) {
  pdftest::ModuleScope modules;
  kqtest::PdfFileBuilder builder = parsertest::PagedBuilder("1.5", 2);
  kqtest::SectionOptions options;
  options.kind = kqtest::XrefKind::kStream;
  options.rows[6] = {2, 1};  // page 2's contents, "inside" object 1
  builder.EndSection(options);
  OpenedFile source(builder.Finish());
  ASSERT_EQ(source.result(), 0);

  const writertest::WriteResult result = writertest::WriteToMemory(source.document());
  ASSERT_TRUE(result.written);
  OpenedFile written(result.bytes);
  ASSERT_EQ(written.result(), 0);
  EXPECT_NE(written.parser().GetLastXrefOffset(), 0u);
  EXPECT_EQ(written.document()->GetPageCount(), 2);
  EXPECT_EQ(written.Text(1), "<</Type/Catalog/Pages 2 0 R >>");
}

// The same row naming an object that does not parse: its bytes are copied
// as the file holds them, not wrapped in a second "obj" line with
// whatever follows it in the file.
TEST(PdfWriterHostile, UnreadableObjectNamedAsAnObjectStreamIsCopiedOnce) {
  pdftest::ModuleScope modules;
  kqtest::PdfFileBuilder builder = parsertest::PagedBuilder("1.5", 1);
  builder.AddObject(5, ">> not an object");
  builder.AddObject(6, "(six)");
  kqtest::SectionOptions options;
  options.kind = kqtest::XrefKind::kStream;
  options.rows[6] = {2, 5};
  builder.EndSection(options);
  OpenedFile source(builder.Finish());
  ASSERT_EQ(source.result(), 0);
  ASSERT_EQ(source.Object(5), nullptr);

  const writertest::WriteResult result = writertest::WriteToMemory(source.document());
  ASSERT_TRUE(result.written);
  EXPECT_NE(result.bytes.find("\n5 0 obj\n>> not an object\nendobj"), std::string::npos)
      << result.bytes;
  EXPECT_EQ(result.bytes.find("5 0 obj\r\n5 0 obj"), std::string::npos) << result.bytes;
  OpenedFile written(result.bytes);
  ASSERT_EQ(written.result(), 0);
  EXPECT_NE(written.parser().GetLastXrefOffset(), 0u);
  EXPECT_EQ(written.document()->GetPageCount(), 1);
}

}  // namespace
