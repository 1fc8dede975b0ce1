// The file parser on files of known structure: the cross-reference kinds,
// the edge cases of old and odd writers, and the questions answered without
// loading an object.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/temp_dir.h"

using kqtest::PdfFileBuilder;
using kqtest::SectionOptions;
using kqtest::XrefKind;
using parsertest::AddPages;
using parsertest::OpenedFile;
using parsertest::PagedBuilder;

namespace {

// When `result` is not 0, the test checks nothing else, so the other values of such a row have no
// effect.
struct StructureCase {
  std::string name;
  std::function<std::string()> make;  // null: there is no file
  int result;
  int pages;
  uint32_t loaded;  // how many objects load
  // Ten times the major number plus the minor one: 1.4 is 14. The version "1.x" is expected to
  // give 0, and the file still opens.
  int version;
  bool rebuilt;  // the cross-reference data was scanned for
  // Object texts as WriteObjectText gives them ("null": does not load).
  std::vector<std::pair<uint32_t, std::string>> objects;
};

// The prefix is junk in front of the header. The cases expect 300 bytes of it to be accepted and
// 1100 bytes to be refused with result 2.
std::string Simple(const std::string& prefix = "", const std::string& version = "1.4") {
  PdfFileBuilder builder = PagedBuilder(version, 2, true, prefix);
  builder.EndSection();
  return builder.Finish();
}

// Objects 1 to 4 listed by a first subsection headed "1 5", as some old
// writers did: the entries are those of 0 to 4.
std::string OldWriterHeader() {
  PdfFileBuilder builder = PagedBuilder("1.2", 1);
  SectionOptions options;
  // The five rows belong to objects 0 to 4. Taken literally, the header would give the free row of
  // object 0 to object 1 and move each object up by one, so object 3 would be read at the offset
  // of object 2.
  options.subsection_headers = {"1 5"};
  builder.EndSection(options);
  return builder.Finish();
}

// Only the table row is replaced; the body of object 5 is still in the file. That lets a case tell
// whether the object was looked up by its row or found by a scan.
std::string WithEntry(uint32_t objnum, const std::string& entry) {
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.AddObject(5, "(five)");
  SectionOptions options;
  // The text goes in as a raw row, so it has to keep the 20 bytes of a classic table row,
  // including the space and line break at its end.
  options.entries[objnum] = entry;
  builder.EndSection(options);
  return builder.Finish();
}

// An update rewrites object 5 and frees object 6; object 7 stands only in
// the old section.
std::string Update() {
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.AddObject(5, "(old five)");
  builder.AddObject(6, "(old six)");
  builder.AddObject(7, "(old seven)");
  // Closes the first section. What is added after this call belongs to the update, so the same
  // number can be used again for a newer body.
  builder.EndSection();
  builder.AddObject(5, "(new five)");
  builder.FreeObject(6);
  builder.EndSection();
  return builder.Finish();
}

// An update rewrites object stream 9 under its own number: the older
// section's row for 9 must not move it back to the old data.
std::string ObjectStreamRewritten() {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  builder.AddObjectStream(9, {{5, "(old five)"}, {6, "(six)"}});
  SectionOptions options;
  options.kind = XrefKind::kStream;
  builder.EndSection(options);
  // The new stream 9 holds only object 5. The old row for 6 still names stream 9, which no longer
  // contains it, so the case expects 6 not to load.
  builder.AddObjectStream(9, {{5, "(new five)"}});
  builder.EndSection(options);
  return builder.Finish();
}

std::string StreamWithoutIndex() {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  builder.AddObjectStream(6, {{5, "(in a stream)"}});
  SectionOptions options;
  options.kind = XrefKind::kStream;
  // Two bytes for the second field reach offsets up to 65535, enough for this small file.
  options.stream.widths[1] = 2;
  options.stream.widths[2] = 1;
  // Without Index the rows count from object 0 up to Size, so the numbers must have no gaps: 1 to
  // 4 for the page, 5 inside object stream 6, and 7 for the cross-reference stream.
  options.stream.write_index = false;
  builder.EndSection(options);
  return builder.Finish();
}

// Objects 1 to 4 and 20 to 22: Index [0 5 20 4] (the stream itself is 23).
std::string SeveralIndexPairs() {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  // The jump from 4 to 20 is what calls for a second pair. Each pair is a first number and a
  // count, so 20 4 covers objects 20 to 23.
  builder.AddObject(20, "(twenty)");
  builder.AddObjectStream(21, {{22, "[/twenty-two]"}});
  SectionOptions options;
  options.kind = XrefKind::kStream;
  builder.EndSection(options);
  return builder.Finish();
}

std::string Hybrid() {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // A classic table has no row form for objects inside an object stream, so 2 and 6 can be found
  // only through the XRefStm data. As 2 is the root of the page tree, the page count depends on it
  // as well.
  builder.AddObjectStream(5, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {6, "(six)"}});
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  builder.AddStream(4, "", "BT ET");
  SectionOptions options;
  options.kind = XrefKind::kHybrid;
  builder.EndSection(options);
  return builder.Finish();
}

std::string BrokenStartxref(const std::string& root) {
  PdfFileBuilder builder("1.4");
  if (!root.empty()) builder.SetTrailer("Root", root);
  AddPages(builder, 2);
  builder.EndSection();
  // The offset lies far beyond the end of this small file, so the parser must scan for the
  // objects. With an empty `root`, the scan finds a trailer that names no catalog, and opening
  // fails.
  return builder.Finish(987654);
}

std::string StreamOnlyBroken() {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  SectionOptions options;
  options.kind = XrefKind::kStream;
  builder.EndSection(options);
  // Offset 5 falls inside the header line, where no cross-reference data can start. The file has
  // no classic trailer either, so the scan must take Root from the dictionary of the
  // cross-reference stream.
  return builder.Finish(5);
}

std::vector<StructureCase> StructureCases() {
  // A file of two pages uses objects 1 to 6: catalog, tree root, then a page and its contents
  // twice. Object 5 is therefore the second page, and 6 objects load.
  const std::string page5 = "<</Type/Page/Parent 2 0 R /MediaBox[ 0 0 612 792]/Contents 6 0 R >>";
  // The loaded count includes object streams and cross-reference streams. The W [1 2 1] file has
  // objects 1 to 4, object 5, its object stream 6 and cross-reference stream 7, which makes 7. Of
  // the two odd rows for object 5, the one marked "f" hides the object without a scan, while the
  // one with a non-digit starts a scan that finds it again.
  return {
      {"classic", [] { return Simple(); }, 0, 2, 6, 14, false, {{5, page5}}},
      {"junk of 300 bytes", [] { return Simple(std::string(300, '#')); }, 0, 2, 6, 14, false,
       {{5, page5}}},
      {"junk of 1100 bytes", [] { return Simple(std::string(1100, '#')); }, 2, 0, 0, 0, false, {}},
      {"version with a letter", [] { return Simple("", "1.x"); }, 0, 2, 6, 0, false, {}},
      {"startxref pointing nowhere", [] { return BrokenStartxref("1 0 R"); }, 0, 2, 6, 14, true,
       {{5, page5}}},
      {"oldest subsection 1 5 read from 0", OldWriterHeader, 0, 1, 4, 12, false,
       {{3, "<</Type/Page/Parent 2 0 R /MediaBox[ 0 0 612 792]/Contents 4 0 R >>"}}},
      {"'f' entry whatever its digits", [] { return WithEntry(5, "0000000009 00000 f \n"); }, 0,
       1, 4, 14, false, {{5, "null"}}},
      {"zero offset holding a non-digit", [] { return WithEntry(5, "000000000x 00000 n \n"); },
       0, 1, 5, 14, true, {{5, "(five)"}}},
      {"newest section wins, older-only objects found", Update, 0, 1, 6, 14, false,
       {{5, "(new five)"}, {6, "null"}, {7, "(old seven)"}}},
      {"W [1 2 1] without Index", StreamWithoutIndex, 0, 1, 7, 15, false, {{5, "(in a stream)"}}},
      {"object stream rewritten by an update", ObjectStreamRewritten, 0, 1, 8, 15, false,
       {{5, "(new five)"}, {6, "null"}}},
      {"several Index pairs", SeveralIndexPairs, 0, 1, 8, 15, false,
       {{20, "(twenty)"}, {22, "[/twenty-two]"}}},
      {"hybrid XRefStm", Hybrid, 0, 1, 7, 15, false,
       {{2, "<</Type/Pages/Kids[ 3 0 R ]/Count 1>>"}, {6, "(six)"}}},
      {"cross-reference stream as the rebuilt trailer", StreamOnlyBroken, 0, 1, 5, 15, true,
       {{1, "<</Type/Catalog/Pages 2 0 R >>"}}},
      {"no Root after a rebuild", [] { return BrokenStartxref(""); }, 2, 0, 0, 14, true, {}},
      {"missing file", nullptr, 1, 0, 0, 0, false, {}},
  };
}

TEST(PdfParser, OpensFilesOfEveryStructure) {
  pdftest::ModuleScope modules;
  kqtest::TempDir folder;
  int index = 0;
  for (const StructureCase& test : StructureCases()) {
    SCOPED_TRACE(test.name);
    // A new name for each case keeps the missing-file case honest: under a shared name it would
    // open the file of the case before it.
    const std::string path = folder.Join(std::to_string(++index) + ".pdf");
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the parser opens the path.
    if (test.make) std::ofstream(path, std::ios::binary) << test.make();
    PdfParser parser;
    ASSERT_EQ(parser.StartParse(path.c_str()), test.result);
    if (test.result != 0) continue;
    EXPECT_EQ(parser.GetDocument()->GetPageCount(), test.pages);
    EXPECT_EQ(parser.GetFileVersion(), test.version);
    // An offset of 0 serves as the sign that no cross-reference section was used and the file was
    // scanned.
    EXPECT_EQ(parser.GetLastXrefOffset() == 0, test.rebuilt);
    for (const auto& [objnum, text] : test.objects) {
      const PdfObject* object = parser.GetDocument()->GetTable()->GetIndirectObject(objnum);
      // An object that does not load and one that loads as null both read "null" here.
      EXPECT_EQ(object ? pdftest::Text(object) : "null", text) << "object " << objnum;
    }
    // Runs last because it loads the whole file; the checks above fetch their objects one at a
    // time.
    EXPECT_EQ(parsertest::LoadEverything(parser), test.loaded);
  }
}

}  // namespace

namespace {

// 5 a form, 6 an image whose data mentions /Form, 7 a dictionary with
// /FormType only, 8 a form inside an object stream.
std::string FormsAndImages() {
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  builder.AddStream(5, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 m", false);
  builder.AddStream(6, "/Type /XObject /Subtype /Image /Width 1 /Height 1", "/Form", false);
  builder.AddObject(7, "<< /FormType 1 >>");
  // Object 8 has the right Subtype but is a plain dictionary, since a stream cannot be stored
  // inside an object stream. The expected answer is therefore no.
  builder.AddObjectStream(9, {{8, "<< /Subtype /Form >>"}});
  SectionOptions options;
  options.kind = XrefKind::kStream;
  builder.EndSection(options);
  return builder.Finish();
}

TEST(PdfParser, IsFormStreamAnswersWithoutLoading) {
  pdftest::ModuleScope modules;
  OpenedFile file(FormsAndImages());
  ASSERT_EQ(file.result(), 0);
  const std::vector<std::pair<uint32_t, bool>> expected = {
      {5, true}, {6, false}, {7, false}, {8, false}, {99, false}};
  for (const auto& [objnum, form] : expected) {
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails the
    // test.
    bool is_form = !form;
    // The return value says whether there is an answer, and the parameter holds it. Number 99,
    // which the file lacks, still counts as answered, with no.
    EXPECT_TRUE(file.parser().IsFormStream(objnum, is_form)) << objnum;
    EXPECT_EQ(is_form, form) << objnum;
    // Asks only for an object already in memory, so null shows that the question did not load it.
    EXPECT_EQ(file.document()->GetTable()->GetLoadedObject(objnum), nullptr) << objnum;
  }
}

TEST(PdfParser, IsFormStreamOfTheLastObjectInTheFileHasNoAnswer) {
  pdftest::ModuleScope modules;
  // No startxref: the rebuild finds the form as the file's last object.
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.EndSection();
  // Added after the section was closed, so no table row lists object 5 and only a scan can find
  // it. In the test above other objects follow the form, and there the same question has an
  // answer.
  builder.AddStream(5, "/Subtype /Form", "0 0 m", false);
  std::string bytes = builder.Finish();
  // Cuts at the last startxref, which leaves object 5 as the final thing in the file.
  bytes.resize(bytes.rfind("startxref"));
  OpenedFile file(bytes);
  ASSERT_EQ(file.result(), 0);
  // Starts as true to show that the call sets it to false even when it has no answer.
  bool is_form = true;
  EXPECT_FALSE(file.parser().IsFormStream(5, is_form));
  EXPECT_FALSE(is_form);
}

// An object that stands in the file comes back with its "obj" and "endobj" lines, up to where the
// next object starts. One from an object stream comes back as its bare text and the line break
// after it.
TEST(PdfParser, GetIndirectBinaryGivesTheStoredBytes) {
  pdftest::ModuleScope modules;
  PdfFileBuilder builder = PagedBuilder("1.5", 1);
  builder.AddObject(5, "(five)");
  builder.AddObjectStream(8, {{6, "<< /Six 6 >>"}, {7, "[/seven]"}});
  SectionOptions options;
  options.kind = XrefKind::kStream;
  builder.EndSection(options);
  OpenedFile file(builder.Finish());
  ASSERT_EQ(file.result(), 0);

  // The expected bytes of object 3 are cut from the file between the offsets of 3 and 4, which
  // works because the builder writes 4 directly after 3.
  const std::string& bytes = file.bytes();
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {3, bytes.substr(builder.OffsetOf(3), builder.OffsetOf(4) - builder.OffsetOf(3))},
      {5, "5 0 obj\n(five)\nendobj\n"},
      {6, "<< /Six 6 >>\n"},
      {7, "[/seven]\n"}};
  for (const auto& [objnum, stored] : expected) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(file.parser().GetIndirectBinary(objnum, data, size)) << objnum;
    EXPECT_EQ(pdftest::ToString(data, size), stored) << objnum;
    // The buffer passes to the caller, who must release it with MemFree.
    MemFree(data);
  }
  uint8_t* data = nullptr;
  uint32_t size = 0;
  // Object 0 is the head of the free list and 1000 is beyond the table, so neither has bytes to
  // give.
  EXPECT_FALSE(file.parser().GetIndirectBinary(0, data, size));
  EXPECT_FALSE(file.parser().GetIndirectBinary(1000, data, size));
}

TEST(PdfParser, ReloadObjectPointsAStreamAtItsDataInTheFile) {
  pdftest::ModuleScope modules;
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.AddStream(5, "/Kind /Reloaded", "stored data", false);
  builder.EndSection();
  OpenedFile file(builder.Finish());
  ASSERT_EQ(file.result(), 0);

  const std::string data = "stored data";
  // The block gets the right size but is never filled with the text, so the read further down can
  // match only if its bytes come from the file.
  auto* block = static_cast<uint8_t*>(MemAlloc(data.size()));
  auto* stream = new PdfStream(block, static_cast<uint32_t>(data.size()), new PdfDictionary());
  // The number is the only link between this stream and object 5: its dictionary starts empty, and
  // Kind must come from the reload.
  stream->SetObjNum(5);
  ASSERT_TRUE(file.parser().ReloadObject(stream));
  // The search returns the first place where the text occurs, so it must not appear in the file
  // before the data of object 5.
  EXPECT_EQ(stream->GetFileOffset(), file.bytes().find(data));
  EXPECT_EQ(stream->GetDict()->GetString("Kind"), "Reloaded");
  std::string read(data.size(), '\0');
  ASSERT_TRUE(stream->ReadRawData(0, reinterpret_cast<uint8_t*>(read.data()), data.size()));
  EXPECT_EQ(read, data);

  // The file has no object 77, so the reload must report failure.
  stream->SetObjNum(77);
  EXPECT_FALSE(file.parser().ReloadObject(stream));
  // The stream was never handed to the document, so the test has to release it. The block is not
  // freed separately, because it went to the stream's constructor.
  stream->Destroy();
}

TEST(PdfParser, IdGivenByReferenceIsReadAndKept) {
  pdftest::ModuleScope modules;
  PdfFileBuilder builder = PagedBuilder("1.4", 1);
  builder.SetTrailer("ID", "5 0 R");
  builder.AddObject(5, "[<00FF7F> (second)]");
  builder.EndSection();
  OpenedFile file(builder.Finish());
  ASSERT_EQ(file.result(), 0);
  // The length is given because the value begins with a zero byte, where a plain C string would
  // already end.
  EXPECT_EQ(file.document()->GetID1(), ByteString("\x00\xFF\x7F", 3));
  EXPECT_EQ(file.document()->GetID2(), "second");
  ASSERT_NE(file.parser().GetTrailer()->GetArray("ID"), nullptr);
  // Compares pointers, so GetIDArray must return the very array that the trailer gives and not an
  // equal copy.
  EXPECT_EQ(file.parser().GetIDArray(), file.parser().GetTrailer()->GetArray("ID"));
}

}  // namespace

namespace {

// A file of the catalog 1, whose Pages entry is `pages` (none when
// empty), and the objects given.
std::string CatalogWithPages(const std::string& pages,
                             const std::vector<std::pair<uint32_t, std::string>>& objects) {
  PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R");
  // An empty `pages` leaves the key out, while "null" writes the key with a null value. The cases
  // below use both, and both must be refused.
  builder.AddObject(1, "<< /Type /Catalog" + (pages.empty() ? "" : " /Pages " + pages) + " >>");
  for (const auto& [objnum, text] : objects) builder.AddObject(objnum, text);
  builder.EndSection();
  return builder.Finish();
}

// No page can be read: the file is as unusable as one without a catalog,
// even after the scan that a missing page tree starts.
TEST(PdfParser, PageTreeThatCannotBeReadIsAFormatError) {
  pdftest::ModuleScope modules;
  const std::string page = "<< /Type /Page /MediaBox [0 0 100 100] >>";
  // In the first cases Pages leads to no dictionary; in the later ones there is a tree root, but
  // no page can be reached from it. A Count does not help: Kids [] with Count 4 is refused, while
  // the next test opens Kids [] with Count 0.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no Pages", CatalogWithPages("", {})},
      {"Pages naming a missing object", CatalogWithPages("2 0 R", {})},
      {"Pages naming a free object", CatalogWithPages("5 0 R", {{2, page}})},
      {"Pages null", CatalogWithPages("null", {{2, page}})},
      {"Pages naming null", CatalogWithPages("2 0 R", {{2, "null"}})},
      {"Pages a number", CatalogWithPages("2 0 R", {{2, "42"}})},
      {"Pages an array", CatalogWithPages("[3 0 R]", {{3, page}})},
      {"Pages a stream",
       [] {
         // Built by hand because CatalogWithPages adds plain objects only. The dictionary reads
         // like that of a tree root, but the object is a stream.
         PdfFileBuilder builder("1.4");
         builder.SetTrailer("Root", "1 0 R");
         builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
         builder.AddStream(2, "/Type /Pages /Count 1", "stream data", false);
         builder.EndSection();
         return builder.Finish();
       }()},
      {"kids that are missing",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"}})},
      {"kids that are not dictionaries",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [null 7 (page)] /Count 3 >>"}})},
      {"Kids not an array",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids 3 0 R >>"}, {3, page}})},
      {"a Count of pages the tree lacks",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [] /Count 4 >>"}})},
      {"a node that is its own kid",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {3, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFile file(c.bytes);
    EXPECT_EQ(file.result(), kPdfParseFormatError);
  }
}

// A tree that holds a page somewhere, or is empty as its root says, opens.
TEST(PdfParser, PageTreeWithAPageOrNoneOpens) {
  pdftest::ModuleScope modules;
  const std::string page = "<< /Type /Page /MediaBox [0 0 100 100] >>";
  const struct {
    const char* name;
    std::string bytes;
    // The number is the root's Count where it has one, not the pages that can be reached. In the
    // last case kid 8 is missing, 3 has a number for Kids, and 4 leads to the single page 5, yet
    // the count is 3. A root without Kids counts as one page.
    int pages;
  } cases[] = {
      {"empty", CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}}), 0},
      {"an empty node only",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [3 0 R] /Count 0 >>"},
                                  {3, "<< /Type /Pages /Kids [] /Count 0 >>"}}),
       0},
      {"a root without Kids, the one page", CatalogWithPages("2 0 R", {{2, page}}), 1},
      {"a page after missing kids and a broken node",
       CatalogWithPages("2 0 R", {{2, "<< /Type /Pages /Kids [8 0 R 3 0 R 4 0 R] /Count 3 >>"},
                                  {3, "<< /Type /Pages /Kids 9 /Count 1 >>"},
                                  {4, "<< /Type /Pages /Kids [5 0 R] >>"},
                                  {5, page}}),
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFile file(c.bytes);
    // Stops at the first file that does not open, since the page count below needs an open
    // document.
    ASSERT_EQ(file.result(), kPdfParseSuccess);
    EXPECT_EQ(file.document()->GetPageCount(), c.pages);
  }
}

// Looking for a page walks each node once: a chain of 60 nodes each
// listing the next twice holds 2^60 paths.
TEST(PdfParser, PageSearchWalksEachNodeOnce) {
  pdftest::ModuleScope modules;
  constexpr uint32_t kNodes = 60;
  std::vector<std::pair<uint32_t, std::string>> objects;
  // Objects 2 to 61 are the 60 nodes, each naming the next one twice. Without a record of the
  // nodes already seen, the work would double at every level.
  for (uint32_t objnum = 2; objnum < 2 + kNodes; ++objnum) {
    const std::string next = std::to_string(objnum + 1) + " 0 R";
    objects.push_back({objnum, "<< /Type /Pages /Kids [" + next + " " + next + "] /Count 1 >>"});
  }
  // Object 62 ends the chain without a page but claims one in its Count, so the search has to go
  // all the way down and still finds nothing.
  objects.push_back({2 + kNodes, "<< /Type /Pages /Kids [] /Count 1 >>"});
  // The counter belongs to the thread and keeps what earlier tests added, so it must be reset
  // before the file is opened.
  PdfDocument::ThreadPageTreeWork() = {};
  OpenedFile file(CatalogWithPages("2 0 R", objects));
  EXPECT_EQ(file.result(), kPdfParseFormatError);
  // Two kids a node, in the walks before and after the scan for a tree.
  EXPECT_LE(PdfDocument::ThreadPageTreeWork().nodes_visited, 2u * 2u * (kNodes + 1));
}

}  // namespace
