// What other programs write and what damages their files, as the parser
// reads it: generations from cross-reference streams, Prev chains that mix
// tables and streams (and loop), entries that lead to other objects, and
// rebuilds that find objects inside object streams; then every fixture
// mutated, parsed and written in bounded time and memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/work_measure.h"

using kqtest::ObjectStreamOptions;
using kqtest::PdfFileBuilder;
using kqtest::SectionOptions;
using kqtest::XrefKind;
using parsertest::OpenedFile;

namespace {

SectionOptions Stream() {
  SectionOptions options;
  options.kind = XrefKind::kStream;
  return options;
}

// A page that does not load is handed on as a null stream instead of being dereferenced, so the
// caller's comparison decides the outcome.
std::string ContentOfPage(OpenedFile& file, int index) {
  const PdfDictionary* page = file.document()->GetPage(index);
  return pdftest::StreamData(page ? page->GetStream("Contents") : nullptr);
}

TEST(PdfParserOtherWriters, StreamEntriesKeepTheirGeneration) {
  pdftest::ModuleScope modules;
  OpenedFile file(kqtest::GenerationTwoXrefStream());
  ASSERT_EQ(file.result(), 0);
  const PdfXrefEntries& entries = file.parser().GetXrefEntries();
  // The generation is looked up per object number: these four carry 2 while object 3, checked
  // below, carries 0, so one value applied to the whole section would not pass.
  for (const uint32_t objnum : {4u, 6u, 7u, 8u}) {
    EXPECT_EQ(entries.GetGeneration(objnum), 2) << objnum;
  }
  EXPECT_EQ(entries.GetGeneration(3), 0);
  EXPECT_EQ(file.document()->GetInfo()->GetString("Title"), "Generation two");
}

TEST(PdfParserOtherWriters, MixedChainsReadEachSectionByItsKind) {
  pdftest::ModuleScope modules;
  const struct {
    const char* name;
    std::string bytes;
    bool newest_is_stream;
  } cases[] = {
      {"streams, then a table", kqtest::StreamsThenClassicUpdate(), false},
      {"a table, then streams", kqtest::ClassicThenStreamUpdate(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFile file(c.bytes);
    ASSERT_EQ(file.result(), 0);
    // A last cross-reference offset of 0 marks a rebuilt file. A rebuild can also end in result 0
    // with the right page, so this check is what shows that the chain itself was read.
    EXPECT_NE(file.parser().GetLastXrefOffset(), 0u) << "read, not rebuilt";
    // The kind reported is that of the newest section, whatever the older ones are.
    EXPECT_EQ(file.parser().IsXRefStream(), c.newest_is_stream);
    EXPECT_NE(ContentOfPage(file, 0).find("(Updated text)"), std::string::npos);
    EXPECT_EQ(file.Text(2), "<</Type/Pages/Kids[ 3 0 R ]/Count 1>>");
  }
}

TEST(PdfParserOtherWriters, MixedChainLoopRebuildsInBoundedTime) {
  pdftest::ModuleScope modules;
  OpenedFile file(kqtest::MixedChainLoop());
  // The loop is refused, and the rebuild finds the updated page.
  ASSERT_EQ(file.result(), 0);
  // No clock is read in this test; a chain followed round and round would show as a test that
  // never ends.
  EXPECT_EQ(file.parser().GetLastXrefOffset(), 0u);
  EXPECT_NE(ContentOfPage(file, 0).find("(Updated text)"), std::string::npos);
}

// Without any "trailer", a definition after a cross-reference stream is an
// update all the same.
TEST(PdfParserOtherWriters, RebuildTakesUpdatesAfterCrossReferenceStreams) {
  pdftest::ModuleScope modules;
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  // The catalog and page tree stand only inside this object stream, so the rebuild has to open it
  // before Root leads anywhere.
  builder.AddObjectStream(6, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                              {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}});
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  builder.AddStream(4, "", "(original) Tj", true);
  builder.EndSection(Stream());
  // Object 4 is now defined twice in the file itself, and object 2 twice inside object streams (6
  // and 8), so both ways of replacing an older definition are covered.
  builder.AddStream(4, "", "(updated) Tj", true);
  builder.AddObjectStream(8, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Updated true >>"}});
  builder.EndSection(Stream());
  OpenedFile file(builder.Finish(1));  // startxref leads nowhere
  ASSERT_EQ(file.result(), 0);
  // Reading the sections normally would give the same updated texts, so this check ties the
  // expectations below to the rebuild.
  EXPECT_EQ(file.parser().GetLastXrefOffset(), 0u);
  EXPECT_EQ(ContentOfPage(file, 0), "(updated) Tj");
  EXPECT_EQ(file.Text(2), "<</Type/Pages/Kids[ 3 0 R ]/Count 1/Updated true>>")
      << "a later object stream's member replaces an earlier one's";
}

TEST(PdfParserOtherWriters, AnEntryLeadingElsewhereRebuildsOnce) {
  pdftest::ModuleScope modules;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"swapped", kqtest::TwoPagesWithBrokenEntries(true, 0)},
      {"shifted", kqtest::TwoPagesWithBrokenEntries(false, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFile file(c.bytes);
    ASSERT_EQ(file.result(), 0);
    EXPECT_NE(ContentOfPage(file, 0).find("(First page)"), std::string::npos);
    EXPECT_NE(ContentOfPage(file, 1).find("(Second page)"), std::string::npos);
    // Asked only after both pages have been fetched, so a rebuild set off by loading an object
    // counts as well as one made while opening.
    EXPECT_EQ(file.parser().GetLastXrefOffset(), 0u) << "rebuilt";
    // The rebuilt entries lead to the objects themselves.
    for (uint32_t objnum = 1; objnum <= 7; ++objnum) EXPECT_NE(file.Text(objnum), "null");
  }
}

// Catalog, page tree and page in object stream 6; object 8 stands both in
// the file and in stream 9, which also lists itself and stream 6; stream 10
// is damaged.
std::string ObjectStreamsForARebuild() {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObjectStream(6, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                              {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                              {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"}});
  builder.AddStream(4, "", "0 0 m 10 10 l S", true);
  // Written before stream 9, so if the later definition simply won, the member of that stream
  // would replace it. An object standing in the file has to win regardless of order.
  builder.AddObject(8, "(in the file)");
  // Accepting members 9 and 6 would turn two containers into plain strings and cut off what they
  // hold. Member 11 exists nowhere else, which shows that the stream's other members are still
  // taken.
  builder.AddObjectStream(9, {{8, "(in a stream)"}, {9, "(itself)"}, {6, "(another stream)"},
                              {11, "(only here)"}});
  ObjectStreamOptions damaged;
  // The stream's data does hold object 12, but a count of 0 announces no members.
  damaged.n_text = "0";
  builder.AddObjectStream(10, {{12, "(damaged)"}}, damaged);
  builder.EndSection(Stream());
  return builder.Finish(1);  // startxref leads nowhere
}

TEST(PdfParserOtherWriters, RebuildFindsObjectsInsideObjectStreams) {
  pdftest::ModuleScope modules;
  OpenedFile file(ObjectStreamsForARebuild());
  ASSERT_EQ(file.result(), 0);
  EXPECT_EQ(file.parser().GetLastXrefOffset(), 0u);
  EXPECT_EQ(file.document()->GetPageCount(), 1);
  const PdfXrefEntries& entries = file.parser().GetXrefEntries();
  // Object 1 is reached through its container, while 6 and 9 are marked as containers themselves;
  // the marks must survive the members of stream 9 that claim the same numbers.
  EXPECT_EQ(entries.GetType(1), kPdfXrefCompressed);
  EXPECT_EQ(entries.GetType(6), kPdfXrefObjectStream);
  EXPECT_EQ(entries.GetType(9), kPdfXrefObjectStream);
  EXPECT_EQ(file.Text(8), "(in the file)") << "a member never replaces an object in the file";
  EXPECT_EQ(file.Text(11), "(only here)");
  EXPECT_EQ(file.Text(12), "null") << "a damaged stream lists nothing";
  EXPECT_NE(file.Text(6), "(another stream)");
  EXPECT_NE(file.Text(9), "(itself)");
}

// Many tiny object streams, and streams with N or First far past their
// data, each cut off before the cross-reference stream.
std::string TinyObjectStreams(uint32_t count, const ObjectStreamOptions& options = {}) {
  PdfFileBuilder builder = parsertest::PagedBuilder("1.5", 1);
  for (uint32_t i = 0; i < count; ++i) {
    // Even numbers are streams and odd ones their members: i = 0 gives stream 100 holding 101, i =
    // 1 gives stream 102 holding 103. No number is used twice.
    builder.AddObjectStream(100 + 2 * i, {{101 + 2 * i, "(tiny)"}}, options);
  }
  builder.EndSection(Stream());
  const std::string file = builder.Finish();
  // The section offset counts from the header, so the position of "%PDF" is added to get an index
  // into the string. The cut removes the cross-reference stream and all after it, leaving only the
  // objects to scan.
  return file.substr(0, file.find("%PDF") + builder.SectionOffset(0));
}

TEST(PdfParserOtherWriters, RebuiltObjectStreamsStayLinearAndSmall) {
  pdftest::ModuleScope modules;
  const auto opened = [](uint32_t streams) {
    // Building the file happens inside the measured function too, so the builder's work must also
    // grow linearly for the comparison to hold.
    return kqtest::WorkOf([streams] {
      OpenedFile file(TinyObjectStreams(streams));
      EXPECT_EQ(file.result(), 0);
      // The last member is the one asked for, 10099 with 5000 streams, so a scan that stopped
      // early would fail here.
      EXPECT_EQ(file.Text(101 + 2 * (streams - 1)), "(tiny)");
    });
  };
  const kqtest::Work small = opened(5000);
  // Four times the streams may cost about four times the work; quadratic behaviour would cost
  // about sixteen times.
  EXPECT_TRUE(kqtest::GrewInStep(small, opened(20000), 4));

  kqtest::LargestRequestWatcher requests;
  for (const char* field : {"N", "First"}) {
    SCOPED_TRACE(field);
    // Fresh options on each pass keep the other field at its normal value, so only one is
    // oversized at a time.
    ObjectStreamOptions options;
    (std::string(field) == "N" ? options.n_text : options.first_text) = "2000000000";
    // Forgets the largest request of the pass before, which would otherwise count against this
    // field.
    requests.Reset();
    OpenedFile file(TinyObjectStreams(3, options));
    ASSERT_EQ(file.result(), 0);
    // Loading each object brings the requests made while decoding streams under the limit, beyond
    // those made while opening.
    parsertest::LoadEverything(file.parser());
    EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
  }
}

TEST(PdfParserOtherWriters, MutantsOpenAndWriteInBoundedTime) {
  pdftest::ModuleScope modules;
  std::vector<std::string> sources = {kqtest::MixedChainLoop()};
  for (const kqtest::OtherWriterFixture& fixture : kqtest::OtherWriterFixtures()) {
    sources.push_back(fixture.bytes);
  }
  kqtest::LargestRequestWatcher requests;
  // The index goes into both the seed and the trace: 0 is the looping chain and the fixtures
  // follow from 1. Inserting a source earlier in the list changes the seeds of those after it.
  for (size_t index = 0; index < sources.size(); ++index) {
    const std::vector<kqtest::Mutant> mutants =
        kqtest::MakeMutants(sources[index], 0x28000 + index, 60);
    for (const kqtest::Mutant& mutant : mutants) {
      SCOPED_TRACE(std::to_string(index) + ": " + mutant.description);
      requests.Reset();
      OpenedFile file(mutant.bytes);
      // A mutant may fail to open with any result; those that open are also written, so the limit
      // below covers both steps.
      if (file.result() == 0) writertest::WriteToMemory(file.document());
      EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
    }
  }
}

}  // namespace
