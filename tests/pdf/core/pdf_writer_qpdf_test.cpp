// Files the writer wrote, judged by the oracles: qpdf reads them as they
// are, poppler renders them as it renders their sources, and qpdf sees the
// same objects in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/qpdf_objects.h"
#include "tests/support/temp_dir.h"

using kqtest::BrokenStartxref;
using kqtest::PdfFileBuilder;
using parsertest::OpenedFile;
using kqtest::WriteFileBytes;
using writertest::ComparableObjects;
using writertest::ExpectEveryObjectUncompressed;
using writertest::ExpectQpdfAcceptsAsIs;
using writertest::RenderPages;

namespace {

// Two pages: text in two embedded fonts, and an image.
const std::string& Realistic() {
  // Being a function-local static, the file is made on the first call only, so every case in the
  // process starts from the same bytes.
  static const std::string file = writertest::GhostscriptPdf(
      "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Hello, writer) show "
      "/Times-Italic findfont 18 scalefont setfont 72 680 moveto (second font) show "
      "gsave 72 400 translate 200 200 scale 8 8 8 [8 0 0 8 0 0] "
      "{<00204060809FBFDF20406080A0C0E0FF406080A0C0E0FF0060"
      "80A0C0E0FF002080A0C0E0FF00204060A0C0E0FF0020406080C0E0FF00204060"
      "80A0E0FF00204060809FBF>} image grestore showpage "
      "/Courier findfont 30 scalefont setfont 100 100 moveto (page two) show showpage");
  return file;
}

const std::string& RealisticClassic() {
  // Without object streams qpdf writes a classic cross-reference table. ExpectClassicUpdate relies
  // on that, because it looks for a classic table in the update as well.
  static const std::string file =
      writertest::QpdfRewrite(Realistic(), {"--object-streams=disable"});
  return file;
}

// No cross-reference data at all, and nothing after the last object but a
// trailer: that object runs to the file's end.
std::string NoXrefAtAll() {
  // Two pages take objects 1 to 6, hence the Size of 7 in the trailer added below.
  PdfFileBuilder builder = parsertest::PagedBuilder("1.4", 2);
  builder.EndSection();
  const std::string file = builder.Finish();
  // The first "xref" in the file is the table's keyword, as "startxref" comes after the table, so
  // the cut drops the table, the old trailer and the startxref together.
  return file.substr(0, file.find("xref")) + "trailer\n<< /Root 1 0 R /Size 7 >>\n%%EOF\n";
}

std::string NonZeroGenerations() {
  // The last argument of each call is the generation, and it has to agree with the references: the
  // page is object 3 of generation 1, so Kids names it as 3 1 R. Only the Pages node keeps
  // generation 0. Number 5 is never defined, which leaves a gap in the numbering too.
  PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 2 R");
  builder.SetTrailer("Info", "6 5 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>", 2);
  builder.AddObject(2, "<< /Type /Pages /Kids [3 1 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 3 R >>",
                    1);
  builder.AddStream(4, "", "0 0 m 200 200 l S", {}, 3);
  builder.AddObject(6, "<< /Title (generations) >>", 5);
  builder.EndSection();
  return builder.Finish();
}

std::string Fixture(const std::string& name) {
  for (const parsertest::Fixture& fixture : parsertest::ValidFixtures()) {
    if (fixture.name == name) return fixture.bytes;
  }
  // A misspelt name marks the test as failed but does not stop it: the caller goes on with an
  // empty file.
  ADD_FAILURE() << "no fixture " << name;
  return "";
}

// Parses the file at `source` and writes it in full to `output`.
bool Resave(const std::string& source, const std::string& output) {
  // Declared before the creator, the parser is destroyed after it, so the document stays available
  // for the whole write.
  PdfParser parser;
  if (parser.StartParse(source.c_str()) != kPdfParseSuccess) return false;
  PdfCreator creator(parser.GetDocument());
  return creator.Create(output.c_str(), 0);
}

// Each case goes from file to file through Resave. The output is then checked for leftovers of the
// source's structure, for acceptance by qpdf, for equal rendering and for equal objects.
TEST(PdfWriterQpdf, ResavedFilesMatchTheirSources) {
  pdftest::ModuleScope modules;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"classic", RealisticClassic()},
      {"incrementally updated", Fixture("classic update")},
      {"object and cross-reference streams",
       writertest::QpdfRewrite(Realistic(), {"--object-streams=generate"})},
      {"as ghostscript writes it", Realistic()},
      {"hybrid", Fixture("hybrid")},
      {"uncompressed streams", writertest::QpdfRewrite(Realistic(), {"--stream-data=uncompress",
                                                                     "--object-streams=disable"})},
      {"broken startxref", BrokenStartxref(RealisticClassic())},
      {"no cross-reference data", NoXrefAtAll()},
      {"non-zero generations", NonZeroGenerations()},
      {"junk before the header", Fixture("junk prefix")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no output of an earlier case can be taken for this
    // one's.
    kqtest::TempDir folder;
    const std::string source = folder.Join("source.pdf");
    const std::string output = folder.Join("output.pdf");
    WriteFileBytes(source, c.bytes);
    ASSERT_TRUE(Resave(source, output));
    const std::string written = kqtest::ReadFileBytes(output);
    // One file, whatever the source had after or between its objects, and
    // a trailer that names nothing of the source's cross-reference data.
    EXPECT_EQ(written.find("startxref"), written.rfind("startxref"));
    // qpdf prints the trailer's strings in hex, so no byte of the ID reads
    // as a key.
    const std::string trailer =
        writertest::RunTool("qpdf", {"--show-object=trailer", output}).out;
    // The searches below expect to find nothing and would pass on empty output, so the trailer
    // must first be seen to be there.
    ASSERT_NE(trailer.find("/Root"), std::string::npos) << trailer;
    // The dictionary of a cross-reference stream doubles as the trailer, so a careless copy would
    // bring along Type, W, Index and DecodeParms. XRefStm would come from a hybrid source and Prev
    // from an updated one. The search is by substring: "/W" also catches longer keys that start
    // with it.
    for (const char* key : {"/XRefStm", "/Type", "/DecodeParms", "/Prev", "/W", "/Index"}) {
      EXPECT_EQ(trailer.find(key), std::string::npos) << key << " in " << trailer;
    }
    ExpectQpdfAcceptsAsIs(output);
    ExpectEveryObjectUncompressed(output);
    EXPECT_EQ(RenderPages(source), RenderPages(output));
    const auto source_objects = ComparableObjects(source);
    const auto output_objects = ComparableObjects(output);
    kqtest::ExpectSameObjects(source_objects, output_objects);
    // An object that only the output has would show in the count.
    EXPECT_EQ(output_objects.size(), source_objects.size());
  }
}

// One way of writing and the source it is applied to. The test makes the same change to every
// source, runs `check` on the raw bytes if there is one, then does the checks common to all modes.
struct Mode {
  const char* name;
  std::string source;
  // 0 asks for a full write and kIncremental for an update behind the source. With kSourcePresent
  // the test also passes the source as the prefix of the output.
  uint32_t flags;
  bool reserialize;
  // What only this mode writes; the source and the old startxref given.
  std::function<void(const std::string& output, const std::string& source, uint32_t startxref,
                     uint32_t info, uint32_t added)>
      check;
  // Rendered in place of a source that poppler cannot open.
  std::string intact = {};
};

// Works out the whole table an update should have from where its objects really are, and compares
// it as text. It holds only if Info and the added object are all that changed: a third entry would
// fail it.
void ExpectClassicUpdate(const std::string& output, const std::string& source, uint32_t startxref,
                         uint32_t info, uint32_t added) {
  // An update must leave the source's bytes untouched. Stopping here also protects the substr
  // below, which throws if the output is shorter than the source.
  ASSERT_EQ(output.compare(0, source.size(), source), 0);
  const std::string update = output.substr(source.size());
  // "startxref\r\n" contains the same six characters but follows the table, so the first match is
  // the table's keyword.
  const size_t xref = update.find("xref\r\n");
  ASSERT_NE(xref, std::string::npos);
  const size_t trailer = update.find("trailer\r\n", xref);
  // One subsection of one entry per modified object, in object number order.
  const std::string subsections = update.substr(xref + 6, trailer - xref - 6);
  // Offsets count from the header, as in the source.
  const size_t header = source.find("%PDF-");
  // The newline in the pattern keeps 5 from matching inside "15 0 obj". The one put before the
  // update lets an object at its very start match, and also makes the match position equal to the
  // object's offset in the update: a match at 0 means the object starts at 0.
  const auto entry = [&](uint32_t objnum) {
    // Where the object was written in the update, which follows the source.
    const size_t at = ("\n" + update).find("\n" + std::to_string(objnum) + " 0 obj\r\n");
    char line[21];
    // With a source of 5301 bytes whose header is at 301, an object 20 bytes into the update gets
    // 5301 - 301 + 20 = 5020, printed as "0000005020 00000 n". With the line end added below, an
    // entry is 20 bytes long.
    std::snprintf(line, sizeof line, "%010zu 00000 n", source.size() - header + at);
    return std::to_string(objnum) + " 1\r\n" + line + "\r\n";
  };
  // Info and the added object have a subsection each, even if their numbers are neighbours.
  EXPECT_EQ(subsections, entry(std::min(info, added)) + entry(std::max(info, added)));
  // The closing brackets pin the end of the number; otherwise an offset of 123 would also match
  // 1234.
  EXPECT_NE(update.find("/Prev " + std::to_string(startxref) + ">>"), std::string::npos);
}

// The change is confined to Info and an object it refers to. Neither is drawn, so the output must
// still render exactly as the source does.
TEST(PdfWriterQpdf, EveryModeWritesAFileThatRendersAsItsSource) {
  pdftest::ModuleScope modules;
  // Serves as a source as it is, and again with its startxref broken; in that second case this
  // intact copy is the one rendered.
  const std::string object_streams =
      writertest::QpdfRewrite(Realistic(), {"--object-streams=generate"});
  const std::vector<Mode> modes = {
      {"full", RealisticClassic(), 0, false, nullptr},
      {"re-serialised", RealisticClassic(), 0, true,
       [](const std::string& output, const std::string& source, uint32_t, uint32_t, uint32_t) {
         EXPECT_EQ(output.find("/Prev"), std::string::npos);
       }},
      {"update over a classic table", RealisticClassic(), PdfCreator::kIncremental, false,
       ExpectClassicUpdate},
      {"update over a cross-reference stream", object_streams, PdfCreator::kIncremental, false,
       [](const std::string& output, const std::string& source, uint32_t startxref, uint32_t,
          uint32_t) {
         ASSERT_EQ(output.compare(0, source.size(), source), 0);
         const std::string update = output.substr(source.size());
         EXPECT_NE(update.find("/Type/XRef"), std::string::npos) << update;
         // The first width of 0 leaves out the entry type, which then counts as 1, so each row is
         // an object in use: four bytes of offset and one of generation.
         EXPECT_NE(update.find("/W[0 4 1]"), std::string::npos) << update;
         EXPECT_NE(update.find("/Prev " + std::to_string(startxref)), std::string::npos);
       }},
      {"update over a rebuilt file", BrokenStartxref(RealisticClassic()), PdfCreator::kIncremental,
       false,
       [](const std::string& output, const std::string& source, uint32_t startxref, uint32_t,
          uint32_t added) {
         // An offset of 0 is how the parser shows that it rebuilt the cross-reference data.
         EXPECT_EQ(startxref, 0u);
         ASSERT_EQ(output.compare(0, source.size(), source), 0);
         const std::string update = output.substr(source.size());
         // With no older table to fall back on, a single subsection has to run from 0 to the
         // highest number, that of the added object: if that is 20, the line reads "0 21".
         EXPECT_NE(update.find("xref\r\n0 " + std::to_string(added + 1) + "\r\n"),
                   std::string::npos);
         EXPECT_EQ(update.find("/Prev"), std::string::npos);
       }},
      {"update after a copy of the source", RealisticClassic(),
       PdfCreator::kIncremental | PdfCreator::kSourcePresent, false, ExpectClassicUpdate},
      {"update over a file with junk before its header",
       std::string(300, 'j') + "\n" + RealisticClassic(), PdfCreator::kIncremental, false,
       ExpectClassicUpdate},
      {"update over a rebuilt file of object streams", BrokenStartxref(object_streams),
       PdfCreator::kIncremental, false, nullptr, object_streams},
      {"update over a rebuilt file with junk before its header",
       std::string(300, 'j') + "\n" + BrokenStartxref(RealisticClassic()),
       PdfCreator::kIncremental | PdfCreator::kSourcePresent, false, nullptr},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    OpenedFile source(mode.source);
    ASSERT_EQ(source.result(), 0);
    PdfDocument* document = source.document();
    PdfDictionary* info = document->GetInfo();
    ASSERT_NE(info, nullptr);
    info->SetAtString("Producer", "mode test");
    auto* added = new PdfDictionary();
    added->SetAtName("Note", "added");
    const uint32_t added_objnum = document->GetTable()->AddIndirectObject(added);
    // Info holds a reference, not the dictionary itself, so the new object needs an entry of its
    // own in the file and can be reached through Info on reading back.
    info->SetAtReference("Added", document->GetTable(), added_objnum);

    // The result starts with the source whether the writer copies it or finds it present, which
    // lets ExpectClassicUpdate serve both modes.
    const std::string prefix =
        (mode.flags & PdfCreator::kSourcePresent) ? mode.source : std::string();
    const writertest::WriteResult result =
        writertest::WriteToMemory(document, mode.flags, mode.reserialize, prefix);
    ASSERT_TRUE(result.written);
    if (mode.check) {
      // The offset comes from the source's parser, so it is the one that the update's Prev has to
      // name.
      mode.check(result.bytes, mode.source, source.parser().GetLastXrefOffset(), info->GetObjNum(),
                 added_objnum);
    }

    kqtest::TempDir folder;
    WriteFileBytes(folder.Join("source.pdf"), mode.intact.empty() ? mode.source : mode.intact);
    WriteFileBytes(folder.Join("output.pdf"), result.bytes);
    ExpectQpdfAcceptsAsIs(folder.Join("output.pdf"));
    EXPECT_EQ(RenderPages(folder.Join("source.pdf")), RenderPages(folder.Join("output.pdf")));
    // Rendering says nothing about Info, so the file is read again to see that the change arrived.
    OpenedFile output(result.bytes);
    ASSERT_EQ(output.result(), 0);
    const PdfDictionary* written_info = output.document()->GetInfo();
    ASSERT_NE(written_info, nullptr);
    EXPECT_EQ(written_info->GetString("Producer"), "mode test");
    // Passes only if the reference in Info leads to the added object through the new
    // cross-reference data.
    EXPECT_EQ(written_info->GetDict("Added")->GetString("Note"), "added");
  }
}

}  // namespace
